#pragma once
// The orderings of sort(1) on two keys' bytes, each returning a negative number, 0 or a positive
// number. A key's bytes are read as sort(1) reads its NUL-terminated copy of the key: a NUL inside
// a key ends a number or a month name, and the collation compares the pieces between NULs in turn.

#include <string_view>

#include "keys/LocaleRules.h"

namespace ombrelis {

// A decimal number after blanks: an optional "-" (a "+" is not a sign), digits with the locale's
// thousands separator anywhere among them, the locale's decimal point and more digits. What does not
// read as one is 0; -0 equals 0; no exponent.
struct DecimalNumber {
  bool negative = false;
  std::string_view integer;   // the integer part's digits and separators, leading zeros left out
  std::string_view fraction;  // the digits after the decimal point, trailing zeros left out
  bool IsZero() const;
};
DecimalNumber ReadDecimal(std::string_view text, const LocaleRules& rules);

int CompareNumbers(std::string_view a, std::string_view b, const LocaleRules& rules);

// The power of 1000 that a size's suffix says (K or k 1, M 2 ... Y 8, R 9, Q 10), negative for a
// negative size, 0 without a suffix or when every digit is 0. The suffix decides before the number.
int SizeOrder(std::string_view text, const LocaleRules& rules);
int CompareSizes(std::string_view a, std::string_view b, const LocaleRules& rules);

// Numbers as strtold reads them (exponents, hexadecimal, inf, nan): what is no number first, then
// the NaNs in the order of their bits, then the numbers; -0 equals 0.
enum class GeneralNumberKind { kNone, kNaN, kNumber };
struct GeneralNumber {
  GeneralNumberKind kind = GeneralNumberKind::kNone;
  long double value = 0;
};
GeneralNumber ReadGeneralNumber(std::string_view text);
int CompareGeneralNumbers(std::string_view a, std::string_view b);
// The bytes of a NaN's representation that its order reads, in memory order.
constexpr size_t kLongDoubleBytes =
    sizeof(long double) >= 10 && __LDBL_MANT_DIG__ == 64 ? 10 : sizeof(long double);

// Version order: runs of digits by value, other characters with letters before the rest and "~"
// before everything, even the end; file suffixes such as ".tar.gz" count only to break ties.
int CompareVersions(std::string_view a, std::string_view b);
// The pieces of that order, for a form of it. First the rank that leading dots give: an empty
// version, then ".", "..", the other names that begin with a dot, and the rest; only the last two
// ranks hold versions that differ.
enum class VersionRank { kEmpty, kDot, kDotDot, kDotted, kPlain };
VersionRank RankOfVersion(std::string_view version);
// Where a version's file suffix begins (its size without one), the part compared first.
size_t VersionSuffixStart(std::string_view version);
// Within a run of non-digits, a byte's weight against the other version's byte at the same place:
// "~" below the run's end, which is below the start of a run of digits, then letters, then the rest.
constexpr int kVersionRunEnd = -1;
constexpr int kVersionDigits = 0;
int VersionWeight(unsigned char c);

}  // namespace ombrelis
