/*
 * Compares two keys as decimal numbers, sizes with a suffix, general numbers or versions. Each
 * comparison first reads both keys into something small, such as a sign with views of the digits,
 * a power, a long double or a rank, then compares from the most decisive part down. Decimal digits
 * are compared as text and never converted, so their count has no limit. The size order falls back
 * on the decimal one, and the version order on a second pass over the whole text. A DecimalNumber
 * views the key's own bytes, which must outlive it.
 */
#include "keys/Orderings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ombrelis {

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

size_t SkipBlanks(std::string_view text, const LocaleRules& rules) {
  size_t at = 0;
  while (at < text.size() && rules.IsBlank(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

using Reading = LocaleRules::Reading;

size_t CountDigits(std::string_view digits) {
  return static_cast<size_t>(std::count_if(digits.begin(), digits.end(), [](char c) { return IsDigit(c); }));
}

// Compares the integer parts' digits, skipping their separators; the parts have as many digits.
int CompareIntegerDigits(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  for (;;) {
    while (i < a.size() && !IsDigit(a[i])) ++i;
    while (j < b.size() && !IsDigit(b[j])) ++j;
    // Equal digit counts, which the caller has checked, make both sides run out together; with
    // unequal counts a longer number could tie here.
    if (i == a.size() || j == b.size()) return 0;
    if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
    ++i;
    ++j;
  }
}

int CompareMagnitudes(const DecimalNumber& a, const DecimalNumber& b) {
  const size_t digitsA = CountDigits(a.integer);
  const size_t digitsB = CountDigits(b.integer);
  // Leading zeros are already gone, so more digits mean a larger number: 1000 with four beats 999
  // with three.
  if (digitsA != digitsB) return digitsA < digitsB ? -1 : 1;
  if (const int integer = CompareIntegerDigits(a.integer, b.integer); integer != 0) return integer;
  // Trailing zeros are left out, so the shorter fraction of the same digits is the smaller one.
  const int fraction = a.fraction.compare(b.fraction);
  return fraction < 0 ? -1 : fraction > 0 ? 1 : 0;
}

int Sign(const DecimalNumber& number) { return number.IsZero() ? 0 : number.negative ? -1 : 1; }

// The power is the suffix's place in the list plus one, so M at index 1 gives 2. Only k also
// counts in lower case; m gives 0.
int UnitOrder(unsigned char suffix) {
  static constexpr std::string_view kUnits = "KMGTPEZYRQ";
  if (suffix == 'k') return 1;
  const size_t found = kUnits.find(static_cast<char>(suffix));
  return suffix != 0 && found != std::string_view::npos ? static_cast<int>(found) + 1 : 0;
}

// The weight of the byte at a place of a version, its end included.
int WeightAt(std::string_view s, size_t at) {
  return at == s.size() ? kVersionRunEnd : VersionWeight(static_cast<unsigned char>(s[at]));
}

// The version comparison of two texts: alternately a run of non-digits byte by byte, then a run of
// digits by its value.
int CompareVersionRuns(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() || j < b.size()) {
    // Goes on while either side is at a non-digit. The other may be at a digit or at its end,
    // whose weights no non-digit shares, so equal weights mean two non-digits and neither index
    // passes its end.
    while ((i < a.size() && !IsDigit(a[i])) || (j < b.size() && !IsDigit(b[j]))) {
      const int wa = WeightAt(a, i);
      const int wb = WeightAt(b, j);
      if (wa != wb) return wa - wb;
      ++i;
      ++j;
    }
    while (i < a.size() && a[i] == '0') ++i;
    while (j < b.size() && b[j] == '0') ++j;
    // The first differing digit counts only if both runs prove equally long. For 10 against 9 it
    // favours 9, but the digit left over in 10 decides first.
    int firstDifference = 0;
    for (; i < a.size() && j < b.size() && IsDigit(a[i]) && IsDigit(b[j]); ++i, ++j) {
      if (firstDifference == 0) firstDifference = a[i] - b[j];
    }
    if (i < a.size() && IsDigit(a[i])) return 1;
    if (j < b.size() && IsDigit(b[j])) return -1;
    if (firstDifference != 0) return firstDifference;
  }
  // Texts that differ only in leading zeros of a run, such as x01 and x1, tie here.
  return 0;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A digit after the dot begins no suffix part, so 1.10 is compared whole as a version.
bool BeginsSuffixPart(std::string_view s, size_t at) {
  return at + 1 < s.size() && s[at] == '.' && (IsAsciiLetter(s[at + 1]) || s[at + 1] == '~');
}

}  // namespace

bool DecimalNumber::IsZero() const { return integer.empty() && fraction.empty(); }

DecimalNumber ReadDecimal(std::string_view text, const LocaleRules& rules) {
  DecimalNumber number;
  size_t at = SkipBlanks(text, rules);
  if (at < text.size() && text[at] == '-') {
    number.negative = true;
    ++at;
  }
  // Separators go with the zeros, so an integer part that is not empty starts with a digit from 1
  // to 9. IsZero and the digit count rely on this: with a comma as separator and a point for
  // decimals, -0,012.50 becomes negative, 12 and 5.
  while (at < text.size() && (text[at] == '0' || rules.IsThousandsSeparator(text[at], Reading::kNumber)))
    ++at;
  const size_t integer = at;
  while (at < text.size() && (IsDigit(text[at]) || rules.IsThousandsSeparator(text[at], Reading::kNumber)))
    ++at;
  number.integer = text.substr(integer, at - integer);
  if (at < text.size() && rules.IsDecimalPoint(text[at], Reading::kNumber)) {
    const size_t fraction = ++at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    number.fraction = text.substr(fraction, at - fraction);
    while (!number.fraction.empty() && number.fraction.back() == '0') number.fraction.remove_suffix(1);
  }
  return number;
}

int CompareNumbers(std::string_view a, std::string_view b, const LocaleRules& rules) {
  const DecimalNumber x = ReadDecimal(a, rules);
  const DecimalNumber y = ReadDecimal(b, rules);
  const int signX = Sign(x);
  const int signY = Sign(y);
  if (signX != signY) return signX < signY ? -1 : 1;
  // With equal signs the sign turns the order round for negatives: 10 exceeds 9, so -10 comes
  // before -9. Two zeros give 0.
  return signX * CompareMagnitudes(x, y);
}

// The suffix is the byte after the number's digits, its separators (each of which may be followed
// by anything) and its decimal part; a size whose digits are all 0 has none.
int SizeOrder(std::string_view text, const LocaleRules& rules) {
  size_t at = SkipBlanks(text, rules);
  const bool negative = at < text.size() && text[at] == '-';
  if (negative) ++at;
  // Gives 0 at the end of the text, as for a NUL in it, and otherwise steps past the byte. After
  // the loops c therefore holds the byte that stopped them, the possible suffix.
  const auto next = [&]() -> unsigned char {
    return at < text.size() ? static_cast<unsigned char>(text[at++]) : 0;
  };
  // Stays at 0 when there is no digit or only zeros, which is how 0K comes to have no power.
  unsigned char largest = '0';
  unsigned char c = 0;
  do {
    while (IsDigit(c = next())) largest = std::max(largest, c);
  } while (c != 0 && rules.IsThousandsSeparator(static_cast<char>(c), Reading::kSizeSuffix));
  if (c != 0 && rules.IsDecimalPoint(static_cast<char>(c), Reading::kSizeSuffix)) {
    while (IsDigit(c = next())) largest = std::max(largest, c);
  }
  if (largest == '0') return 0;
  return negative ? -UnitOrder(c) : UnitOrder(c);
}

int CompareSizes(std::string_view a, std::string_view b, const LocaleRules& rules) {
  // The power wins whatever the digits: 2K gives 1 and 1000 gives 0, so 2K comes after 1000.
  // Powers lie between -10 and 10, so the difference cannot overflow.
  const int order = SizeOrder(a, rules) - SizeOrder(b, rules);
  return order != 0 ? order : CompareNumbers(a, b, rules);
}

GeneralNumber ReadGeneralNumber(std::string_view text) {
  // strtold needs a terminating NUL, which a view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  const long double value = std::strtold(copy.c_str(), &end);
  if (end == copy.c_str()) return {};
  // Only a NaN differs from itself.
  return {value == value ? GeneralNumberKind::kNumber : GeneralNumberKind::kNaN, value};
}

int CompareGeneralNumbers(std::string_view a, std::string_view b) {
  const GeneralNumber x = ReadGeneralNumber(a);
  const GeneralNumber y = ReadGeneralNumber(b);
  if (x.kind != y.kind) return x.kind < y.kind ? -1 : 1;
  if (x.kind == GeneralNumberKind::kNumber) return x.value < y.value ? -1 : x.value > y.value ? 1 : 0;
  if (x.kind == GeneralNumberKind::kNone) return 0;
  unsigned char bytesX[sizeof(long double)] = {};
  unsigned char bytesY[sizeof(long double)] = {};
  // Where a long double has 10 bytes of value, the rest is padding with unspecified contents,
  // which must not sway the order.
  std::memcpy(bytesX, &x.value, kLongDoubleBytes);
  std::memcpy(bytesY, &y.value, kLongDoubleBytes);
  return std::memcmp(bytesX, bytesY, kLongDoubleBytes);
}

// Letters keep their codes and other bytes move to 256 and up, so "-" (301) follows "z" (122) and
// nothing else lands on the weights of a digit or a run's end.
int VersionWeight(unsigned char c) {
  if (IsDigit(c)) return kVersionDigits;
  if (IsAsciiLetter(static_cast<char>(c))) return c;
  if (c == '~') return -2;
  return c + 256;
}

VersionRank RankOfVersion(std::string_view version) {
  if (version.empty()) return VersionRank::kEmpty;
  if (version[0] != '.') return VersionRank::kPlain;
  return version == "." ? VersionRank::kDot : version == ".." ? VersionRank::kDotDot : VersionRank::kDotted;
}

// The longest run of ".x..." parts that ends the name, each a dot, then a letter or "~", then
// letters, digits or "~". A name may be all suffix.
size_t VersionSuffixStart(std::string_view s) {
  // Tries each place as the start and accepts it only if the parts reach the end. In a1.tar.gz the
  // run from index 2 does, so 2 is returned; in a.b-c the run stops at "-" and the search resumes
  // after it, ending at the size, 5.
  for (size_t at = 0;; ++at) {
    const size_t start = at;
    while (BeginsSuffixPart(s, at)) {
      for (at += 2; at < s.size() && (IsAsciiLetter(s[at]) || IsDigit(s[at]) || s[at] == '~'); ++at) {
      }
    }
    if (at >= s.size()) return start;
  }
}

// When the versions without their suffixes tie, the whole versions decide; two without suffixes
// then tie again.
int CompareVersions(std::string_view a, std::string_view b) {
  const VersionRank rankA = RankOfVersion(a);
  const VersionRank rankB = RankOfVersion(b);
  if (rankA != rankB) return rankA < rankB ? -1 : 1;
  // Each rank below kDotted holds a single text, so equal ranks there mean identical versions.
  if (rankA < VersionRank::kDotted) return 0;
  const int withoutSuffixes =
      CompareVersionRuns(a.substr(0, VersionSuffixStart(a)), b.substr(0, VersionSuffixStart(b)));
  return withoutSuffixes != 0 ? withoutSuffixes : CompareVersionRuns(a, b);
}

}  // namespace ombrelis
