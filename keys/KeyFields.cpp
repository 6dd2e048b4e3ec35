#include "keys/KeyFields.h"

#include <algorithm>

namespace ombrelis {

namespace {

class FieldWalker {
 public:
  FieldWalker(std::string_view line, std::optional<char> separator, const LocaleRules& rules)
      : line_(line), separator_(separator), rules_(rules) {}

  size_t Size() const { return line_.size(); }

  size_t SkipBlanks(size_t at) const {
    while (at < line_.size() && rules_.IsBlank(static_cast<unsigned char>(line_[at]))) ++at;
    return at;
  }

  // From a field's start to its end: the next separator, or past its blanks and then its text.
  size_t FieldEnd(size_t at) const {
    if (separator_) {
      const size_t found = line_.find(*separator_, at);
      return found == std::string_view::npos ? line_.size() : found;
    }
    at = SkipBlanks(at);
    while (at < line_.size() && !rules_.IsBlank(static_cast<unsigned char>(line_[at]))) ++at;
    return at;
  }

  // The start of field `fields` (from 0) or the end of the line, whichever comes first. The last
  // field's separator is passed only when crossLast says so: a key that ends with a whole field ends
  // before the separator that follows it.
  size_t SkipFields(size_t fields, bool crossLast) const {
    size_t at = 0;
    for (; at < line_.size() && fields > 0; --fields) {
      at = FieldEnd(at);
      if (separator_ && at < line_.size() && (fields > 1 || crossLast)) ++at;
    }
    return at;
  }

  size_t Advance(size_t at, size_t bytes) const {
    return bytes > line_.size() - at ? line_.size() : at + bytes;
  }

 private:
  std::string_view line_;
  std::optional<char> separator_;
  const LocaleRules& rules_;
};

size_t KeyStart(const FieldWalker& walker, const KeySpec& key) {
  size_t at = walker.SkipFields(key.startField, true);
  if (key.skipStartBlanks) at = walker.SkipBlanks(at);
  return walker.Advance(at, key.startOffset);
}

size_t KeyEnd(const FieldWalker& walker, const KeySpec& key) {
  if (!key.hasEnd) return walker.Size();
  // Offset 0 takes the end field whole: the key ends with it, before the separator after it.
  if (key.endOffset == 0)
    return walker.SkipFields(key.endField == SIZE_MAX ? SIZE_MAX : key.endField + 1, false);
  size_t at = walker.SkipFields(key.endField, true);
  if (key.skipEndBlanks) at = walker.SkipBlanks(at);
  return walker.Advance(at, key.endOffset);
}

}  // namespace

KeyBounds KeyPosition(std::string_view line, const KeySpec& key, std::optional<char> separator,
                      const LocaleRules& rules) {
  const FieldWalker walker(line, separator, rules);
  return {KeyStart(walker, key), KeyEnd(walker, key)};
}

std::string_view KeyBytes(std::string_view line, const KeySpec& key, std::optional<char> separator,
                          const LocaleRules& rules) {
  const KeyBounds bounds = KeyPosition(line, key, separator, rules);
  return line.substr(bounds.start, std::max(bounds.start, bounds.end) - bounds.start);
}

}  // namespace ombrelis
