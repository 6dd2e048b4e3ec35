#include <gtest/gtest.h>

#include "keys/KeyFields.h"
#include "keys/tests/KeyTestSupport.h"

namespace ombrelis {
namespace {

using testing::Options;
using testing::ReadOptions;

struct FieldCase {
  Options options;
  std::string line;
  std::string key;
};

std::string FirstKey(const Options& options, std::string_view line) {
  const KeyList list = ReadOptions(options);
  return std::string(KeyBytes(line, list.keys.at(0), list.separator, LocaleRules::Current()));
}

// In the C locale: blanks are space and tab (and the line feed of a NUL-ended line).
TEST(KeyFieldsTest, KeysCoverTheBytesSortTakes) {
  const FieldCase cases[] = {
      // Without -t a field's leading blanks belong to it.
      {{{"k", "2,2"}}, "a  b c", "  b"},
      {{{"k", "2b,2"}}, "a  b c", "b"},
      {{{"k", "2"}}, "a  b c", "  b c"},
      {{{"k", "2.2,2.3"}}, "a  b c", " b"},
      {{{"k", "2.2b,2.3"}}, "a  b c", ""},
      {{{"k", "2.2b,2.5"}}, "a  b c", " c"},
      {{{"k", "2.1,2.2b"}}, "a  bcd e", "  bc"},
      {{{"k", "1,1"}}, "\t x y", "\t x"},
      {{{"k", "2,2"}}, "a\nb c", "\nb"},
      {{{"k", "1,1"}}, "a\nb c", "a"},
      // With -t every separator ends a field, so fields may be empty.
      {{{"t", ","}, {"k", "2,2"}}, "a,,c", ""},
      {{{"t", ","}, {"k", "3,3"}}, "a,,c", "c"},
      {{{"t", ","}, {"k", "2"}}, "a,,c", ",c"},
      {{{"t", ","}, {"k", "2,2"}}, "a, b,c", " b"},
      {{{"t", ","}, {"k", "2b,2"}}, "a, b,c", "b"},
      {{{"t", ","}, {"k", "1.2,2.1"}}, "abc,def", "bc,d"},
      {{{"t", ","}, {"k", "1,2.0"}}, "abc,def,g", "abc,def"},
      {{{"t", " "}, {"k", "3,3"}}, "a  b", "b"},
      {{{"t", "\\0"}, {"k", "2,2"}}, std::string("a\0b\0c", 5), "b"},
      // Past the end of the line, and keys that end before they start.
      {{{"k", "5"}}, "a b", ""},
      {{{"k", "1.10,1.20"}}, "abc", ""},
      {{{"k", "3,2"}}, "a b c", ""},
      {{{"k", "1.3,1.2"}}, "abcd", ""},
      {{{"t", ","}, {"k", "2,1"}}, "a,b", ""},
      {{{"k", "1,99999999999999999999"}}, "a b", "a b"},
  };
  for (const FieldCase& c : cases) {
    EXPECT_EQ(FirstKey(c.options, c.line), c.key) << c.options.back().second << " on \"" << c.line << '"';
  }
}

TEST(KeyFieldsTest, OldStyleEndZeroEndsWithTheFirstField) {
  KeyOptionsReader reader;
  ASSERT_EQ(reader.Operand("+0", "-0"), 2);
  const KeyList list = reader.Finish();
  EXPECT_EQ(KeyBytes(" ab cd", list.keys.at(0), list.separator, LocaleRules::Current()), " ab");
}

// In French as UTF-8, a multibyte character's bytes are no blanks: a no-break space joins fields.
TEST(KeyFieldsTest, BlanksAreTheLocalesOneByteBlanks) {
  const testing::InLocale french("fr_FR.UTF-8");
  ASSERT_TRUE(french.Ok());
  EXPECT_EQ(FirstKey({{"k", "2,2"}},
                     "a\xc2\xa0"
                     "b c"),
            " c");
}

}  // namespace
}  // namespace ombrelis
