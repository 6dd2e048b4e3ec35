#pragma once
// What --debug shows of sort(1)'s keys, laid out as GNU sort 9.1 lays it out, in French: the
// warnings about the options as given (which collation applies, keys whose blanks or fields may
// surprise, global options that no key takes), and under each output line a mark of every key's
// extent, then of the whole line where it decides last. Columns count as the terminal shows the
// line: a character's display width in the locale, a tab one column (it is shown as ">").

#include <string>
#include <string_view>
#include <vector>

#include "keys/KeyOptions.h"
#include "keys/LocaleRules.h"

namespace ombrelis {

// The messages of --debug, each one French line; "%s" stands for its arguments in turn.
enum class DebugMessage {
  kLocaleFailed,
  kCollation,
  kByteComparison,
  kObsoleteKey,
  kZeroWidth,
  kLeadingBlanks,
  kNumericSpans,
  kSeparatorMinus,
  kSeparatorPlus,
  kSeparatorDecimalPoint,
  kSeparatorGroup,
  kDecimalPoint,
  kDecimalPointNote,
  kMultibyteGroup,
  kOptionIgnored,
  kOptionsIgnored,
  kReverseLastResort,
  kNoMatch,
  kIncompatible,
};

std::string DebugText(DebugMessage message, const std::vector<std::string>& arguments = {});

// The warnings, in GNU's order, for keys as read; localeSet tells whether the environment's locale
// could be set. The collation named is the current LC_COLLATE.
std::vector<std::string> DebugWarnings(const KeyOptionsReader& reader, const LocaleRules& rules, bool localeSet);

// Appends line as --debug shows it (tabs as ">", then a line feed) and the marks of its keys.
void AppendAnnotatedLine(std::string_view line, const KeyList& keys, const LocaleRules& rules, std::string& out);

}  // namespace ombrelis
