#pragma once
// What the C library's current locale decides about keys, read once: which bytes are blanks, which
// are printable or belong in a dictionary, each byte in capitals, the decimal point and thousands
// separator of numbers, the abbreviated month names, and whether text compares by collation or by
// bytes. A byte's class comes from the C library's ctype functions, one byte at a time, as sort(1)
// reads it, so that a multibyte character's bytes are neither blanks nor printable in UTF-8.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ombrelis {

class LocaleRules {
 public:
  // The rules of the locale the program runs in now (setlocale's LC_CTYPE, LC_NUMERIC, LC_TIME and
  // LC_COLLATE).
  static LocaleRules Current();

  // A blank separates fields: the locale's isblank, and the line feed, which a line holds only when
  // lines end with NUL.
  bool IsBlank(unsigned char c) const { return blank_[c]; }
  bool IsPrintable(unsigned char c) const { return printable_[c]; }
  // Letters, digits and blanks: what a dictionary order keeps.
  bool IsDictionary(unsigned char c) const { return dictionary_[c]; }
  unsigned char Upper(unsigned char c) const { return upper_[c]; }
  // Every byte in capitals, by its code.
  const std::array<unsigned char, 256>& Capitals() const { return upper_; }

  // The decimal point and the thousands separator, as sort(1) holds them: as C chars, which it
  // matches against a number's bytes read as unsigned char, but against the bytes it scans for a
  // size's suffix read as signed char. So a one-byte separator from 0x80 up never matches within a
  // number and does within a size; where the locale has no one-byte separator, the value 128 holds
  // its place, which matches byte 0x80 within a number and nothing within a size.
  enum class Reading { kNumber, kSizeSuffix };
  bool IsDecimalPoint(char c, Reading reading) const { return Matches(c, decimalPoint_, reading); }
  bool IsThousandsSeparator(char c, Reading reading) const {
    return Matches(c, thousandsSeparator_, reading);
  }

  // The month (1 to 12) whose abbreviated name, in capitals and without its blanks, begins the
  // text; 0 when none does. Leading blanks of the text are skipped; the text is read in capitals.
  int Month(std::string_view text) const;
  // The same month, and through nameEnd where its name ends in text (0 when no name begins it).
  int Month(std::string_view text, size_t& nameEnd) const;

  // True when text compares by the locale's collation (strcoll), false when by bytes: the C and
  // POSIX locales compare bytes.
  bool CollatesText() const { return collates_; }

 private:
  struct MonthName {
    std::string name;  // in capitals, without blanks
    int month = 0;
  };

  static bool Matches(char c, int held, Reading reading) {
    return (reading == Reading::kNumber ? static_cast<unsigned char>(c) : static_cast<signed char>(c)) ==
           held;
  }

  std::array<bool, 256> blank_{};
  std::array<bool, 256> printable_{};
  std::array<bool, 256> dictionary_{};
  std::array<unsigned char, 256> upper_{};
  int decimalPoint_ = '.';
  int thousandsSeparator_ = 128;
  std::vector<MonthName> months_;  // sorted by name, bytewise
  bool collates_ = false;
};

}  // namespace ombrelis
