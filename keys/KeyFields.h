#pragma once
// Where a key lies in a line. With a separator, field N begins after the N-th separator; without
// one, a field begins where a run of blanks begins, so that its leading blanks belong to it, and its
// text runs to the next blank. A start or end past the end of the line is the end of the line, and
// a key that ends before it starts is empty.

#include <optional>
#include <string_view>

#include "keys/KeyOptions.h"
#include "keys/LocaleRules.h"

namespace ombrelis {

// Where key starts and ends in line (without its terminator): the end comes before the start when
// the key ends before it starts.
struct KeyBounds {
  size_t start = 0;
  size_t end = 0;
};
KeyBounds KeyPosition(std::string_view line, const KeySpec& key, std::optional<char> separator,
                      const LocaleRules& rules);

// The line's bytes that key covers (the line without its terminator), empty where it ends first.
std::string_view KeyBytes(std::string_view line, const KeySpec& key, std::optional<char> separator,
                          const LocaleRules& rules);

}  // namespace ombrelis
