#include "keys/LocaleRules.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstring>

namespace ombrelis {

namespace {

// A separator of the locale as a C char, or orElse when it is not one byte.
int HeldAsChar(const char* text, int orElse) {
  if (text == nullptr || text[0] == '\0' || text[1] != '\0') return orElse;
  return static_cast<signed char>(text[0]);
}

}  // namespace

LocaleRules LocaleRules::Current() {
  LocaleRules rules;
  for (int c = 0; c < 256; ++c) {
    rules.blank_[c] = std::isblank(c) || c == '\n';
    rules.printable_[c] = std::isprint(c);
    rules.dictionary_[c] = std::isalnum(c) || rules.blank_[c];
    rules.upper_[c] = static_cast<unsigned char>(std::toupper(c));
  }
  const std::lconv* numbers = std::localeconv();
  rules.decimalPoint_ = HeldAsChar(numbers->decimal_point, '.');
  rules.thousandsSeparator_ = HeldAsChar(numbers->thousands_sep, 128);
  for (int month = 1; month <= 12; ++month) {
    MonthName entry{{}, month};
    for (const char* p = nl_langinfo(static_cast<nl_item>(ABMON_1 + month - 1)); *p != '\0'; ++p) {
      const auto c = static_cast<unsigned char>(*p);
      if (!std::isblank(c)) entry.name.push_back(static_cast<char>(rules.upper_[c]));
    }
    rules.months_.push_back(std::move(entry));
  }
  std::sort(rules.months_.begin(), rules.months_.end(),
            [](const MonthName& a, const MonthName& b) { return a.name < b.name; });
  const char* name = std::setlocale(LC_COLLATE, nullptr);
  const std::string_view collation = name != nullptr ? name : "C";
  rules.collates_ = collation != "C" && collation != "POSIX";
  return rules;
}

// A binary search over the names in byte order, where a name matches when the text begins with it:
// the probes, and so the answer when one name begins another, are those sort(1) makes.
int LocaleRules::Month(std::string_view text) const {
  size_t nameEnd = 0;
  return Month(text, nameEnd);
}

int LocaleRules::Month(std::string_view text, size_t& nameEnd) const {
  nameEnd = 0;
  size_t start = 0;
  while (start < text.size() && IsBlank(static_cast<unsigned char>(text[start]))) ++start;
  text.remove_prefix(start);
  size_t low = 0;
  size_t high = months_.size();
  while (low < high) {
    const size_t middle = (low + high) / 2;
    const std::string& name = months_[middle].name;
    int order = 0;
    for (size_t i = 0; i < name.size() && order == 0; ++i) {
      // The text ends as a C string would, at its end or at a NUL.
      const unsigned char c = i < text.size() ? Upper(static_cast<unsigned char>(text[i])) : 0;
      order = c < static_cast<unsigned char>(name[i]) ? -1 : c > static_cast<unsigned char>(name[i]) ? 1 : 0;
    }
    if (order == 0) {
      nameEnd = start + name.size();
      return months_[middle].month;
    }
    if (order < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return 0;
}

}  // namespace ombrelis
