// The locale comparison on any three strings, in several collations: a string equals itself (and
// any string of the same bytes), the order is antisymmetric, and it is transitive on the triple.
#include <array>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "strings/AnsiCompare.h"

using namespace ombrelis;
using namespace ombrelis::fuzz;

namespace {

constexpr std::array<const char*, 5> kLocales = {"C", "fr_FR.UTF-8", "en_US.UTF-8", "de_DE.UTF-8",
                                                 "sv_SE.UTF-8"};

void UseCollation(const char* locale) {
  static const char* current = nullptr;
  if (locale != current) SetCollationLocale(locale);
  current = locale;
}

void CheckPair(const std::string& a, const std::string& b) {
  const int32_t ab = AnsiCompareStr(a, b);
  const int32_t ba = AnsiCompareStr(b, a);
  Expect(ab >= -1 && ab <= 1, "a comparison outside -1, 0, +1");
  Expect(ab == -ba, "the comparison is not antisymmetric");
  Expect(a != b || ab == 0, "equal strings compare unequal");
}

// When x is at most y and y at most z, x is at most z; equality follows from both directions.
void CheckTransitive(const std::string& x, const std::string& y, const std::string& z) {
  if (AnsiCompareStr(x, y) <= 0 && AnsiCompareStr(y, z) <= 0) {
    Expect(AnsiCompareStr(x, z) <= 0, "the comparison is not transitive");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  UseCollation(kLocales[input.ConsumeIntegralInRange<size_t>(0, kLocales.size() - 1)]);
  const std::string a = input.ConsumeRandomLengthString();
  const std::string b = input.ConsumeRandomLengthString();
  const std::string c = input.ConsumeRemainingBytesAsString();
  for (const std::string* s : {&a, &b, &c}) {
    Expect(AnsiCompareStr(*s, std::string(*s)) == 0, "a string does not equal a copy of itself");
  }
  CheckPair(a, b);
  CheckPair(b, c);
  CheckPair(a, c);
  const std::array<const std::string*, 3> triple = {&a, &b, &c};
  for (int first = 0; first < 3; ++first) {
    for (int second = 0; second < 3; ++second) {
      if (second == first) continue;
      const int third = 3 - first - second;
      CheckTransitive(*triple[first], *triple[second], *triple[third]);
    }
  }
  return 0;
}
