#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keys/KeyEncoding.h"
#include "keys/LocaleRules.h"
#include "keys/Orderings.h"

namespace ombrelis {
namespace {

int Sign(int order) { return (order > 0) - (order < 0); }

std::string VersionForm(std::string_view version) {
  std::string form;
  AppendVersionForm(version, form);
  return form;
}

// The forms of a and b compare as bytes as the versions compare, and a form followed by anything
// still does: the forms of the keys after it must not change the order.
void ExpectVersionFormsAgree(const std::string& a, const std::string& b) {
  const std::string formA = VersionForm(a);
  const std::string formB = VersionForm(b);
  const int expected = Sign(CompareVersions(a, b));
  ASSERT_EQ(Sign(formA.compare(formB)), expected) << '"' << a << "\" with \"" << b << '"';
  if (expected != 0) {
    ASSERT_EQ(Sign((formA + '\0').compare(formB + "\xff")), expected) << '"' << a << "\" with \"" << b << '"';
  }
}

// Decimal numbers of -n: their forms compare as the numbers do, a form followed by anything still
// does, and numbers that compare equal have the same form (--unique drops by the forms). Around the
// packing of two digits to a byte: odd and even counts of integer digits and of fraction digits.
TEST(KeyEncodingTest, DecimalFormsOrderAsTheNumbers) {
  const LocaleRules rules = LocaleRules::Current();
  const std::vector<std::string> numbers = {
      "",      "0",     "-0",    "0.0",     ".0",      "00",        "-",        ".",          "5",
      "05",    "9",     "10",    "99",      "100",     "101",       "12345",    "123456",     "1234567",
      ".5",    "0.5",   ".50",   ".05",     ".55",     ".555",      ".9",       ".99",        ".09",
      "1.5",   "1.05",  "1.005", ".005", "-1.005", "2.0001", "1.10",  "1.1",     "1.9",     "1.09",      "-1",       "-1.5",       "-1.05",
      "-9",    "-10",   "-.5",   "-.05",    "-123456", "-1234567",  "999999",   "1000000",    " 7",
      "7x",    "1e3",   "+5",    "--5",     "3.14159", "3.141592",  "x",        std::string(300, '9'),
      std::string(254, '8'), "-" + std::string(255, '1'), "1." + std::string(301, '3')};
  for (const std::string& a : numbers) {
    for (const std::string& b : numbers) {
      std::string formA;
      std::string formB;
      AppendDecimalForm(ReadDecimal(a, rules), formA);
      AppendDecimalForm(ReadDecimal(b, rules), formB);
      const int expected = Sign(CompareNumbers(a, b, rules));
      ASSERT_EQ(Sign(formA.compare(formB)), expected) << '"' << a << "\" with \"" << b << '"';
      if (expected != 0) {
        ASSERT_EQ(Sign((formA + '\0').compare(formB + "\xff")), expected) << '"' << a << "\" with \"" << b << '"';
      }
    }
  }
}

// Where a run of non-digits of one version ends against a byte of the other, where a run of zeros
// meets the end, where the suffix decides, and the dotted names.
TEST(KeyEncodingTest, VersionFormsOrderAsTheVersionsOnTheirEdges) {
  const std::vector<std::string> versions = {"",       "~",      "~~",     "0",       "00",     "1",
                                             "01",     "10",     "x",      "x0",      "x00",    "x0~",
                                             "x~",     "x0y",    "x.0",    "x1",      "x01",    "x1~rc1",
                                             "x1-rc1", "x1.5",   "x1.10",  "x-1",     "X1",     ".",
                                             "..",     ".a",     ".1",     ".tar",    ".zip",   "a.tar",
                                             "a.tar.gz", "a",    "a1.tar", "a01.tar", "a1",     "a1.gz",
                                             "1.2.tar.gz", "1.10.tar.gz", "v1.0~rc1", "v1.0", "a.b~",
                                             std::string("a\0b", 3), std::string(1, '\0'), "\x80", "\xff",
                                             "a\x80" "1", "1~~", "a~.tar", "5.tar", "5x",
                                             "x" + std::string(300, '7'), "x" + std::string(300, '7') + ".gz",
                                             "x" + std::string(254, '9'), "x1" + std::string(254, '0')};
  for (const std::string& a : versions) {
    for (const std::string& b : versions) ExpectVersionFormsAgree(a, b);
  }
}

// Every version of up to three bytes from an alphabet of each kind of byte, against every other.
TEST(KeyEncodingTest, VersionFormsOrderAsTheVersionsOnEveryShortVersion) {
  const std::string alphabet = std::string("0", 1) + "1~.aAZ-" + std::string(1, '\0');
  std::vector<std::string> versions = {""};
  for (size_t from = 0; versions.back().size() < 3;) {
    const size_t to = versions.size();
    for (size_t i = from; i < to; ++i) {
      for (char c : alphabet) versions.push_back(versions[i] + c);
    }
    from = to;
  }
  for (const std::string& a : versions) {
    for (const std::string& b : versions) ExpectVersionFormsAgree(a, b);
  }
}

}  // namespace
}  // namespace ombrelis
