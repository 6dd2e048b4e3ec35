#include <gtest/gtest.h>

#include "keys/KeyOptions.h"
#include "keys/tests/KeyTestSupport.h"

namespace ombrelis {
namespace {

using testing::Options;
using testing::ReadOptions;

KeySpec Key(size_t startField, size_t startOffset) {
  KeySpec key;
  key.startField = startField;
  key.startOffset = startOffset;
  return key;
}

KeySpec Ending(KeySpec key, size_t endField, size_t endOffset) {
  key.hasEnd = true;
  key.endField = endField;
  key.endOffset = endOffset;
  return key;
}

KeySpec With(KeySpec key, KeyOrdering ordering) {
  key.ordering = ordering;
  return key;
}

struct SpecCase {
  const char* spec;
  KeySpec key;
};

// Each -k as its only key, with no global option.
TEST(KeyOptionsTest, KeySpecificationsReadInTheirWholeSyntax) {
  KeySpec blanksBoth = Ending(Key(1, 0), 1, 0);
  blanksBoth.skipStartBlanks = blanksBoth.skipEndBlanks = true;
  KeySpec blanksStart = Ending(Key(0, 1), 0, 3);
  blanksStart.skipStartBlanks = true;
  KeySpec blanksEnd = Ending(Key(0, 1), 0, 3);
  blanksEnd.skipEndBlanks = true;
  KeySpec everything = With(Ending(Key(2, 0), 3, 4), KeyOrdering::kNumeric);
  everything.reverse = true;
  KeySpec folded = Ending(Key(0, 0), 0, 0);
  folded.foldCase = true;
  folded.ignored = Ignored::kNonDictionary;
  const SpecCase cases[] = {
      {"2", Key(1, 0)},
      {"2,2", Ending(Key(1, 0), 1, 0)},
      {"2.3", Key(1, 2)},
      {"2.3,4.5", Ending(Key(1, 2), 3, 5)},
      {"2,3.0", Ending(Key(1, 0), 2, 0)},  // a zero character in POS2 is the field's end
      {"2b,2b", blanksBoth},
      {"1.2b,1.3", blanksStart},
      {"1.2,1.3b", blanksEnd},
      {"3n,4.4r", everything},
      {"1,1df", folded},
      {"1,1id",
       [] {
         KeySpec k = Ending(Key(0, 0), 0, 0);
         k.ignored = Ignored::kNonDictionary;
         return k;
       }()},
      {"+2", Key(1, 0)},
      {" 2,+3", Ending(Key(1, 0), 2, 0)},
      {"1.+2", Key(0, 1)},
      {"99999999999999999999999", Key(SIZE_MAX - 1, 0)},
      {"1,99999999999999999999999", Ending(Key(0, 0), SIZE_MAX - 1, 0)},
      {"1,1V", With(Ending(Key(0, 0), 0, 0), KeyOrdering::kVersion)},
      {"1,1VR", With(Ending(Key(0, 0), 0, 0), KeyOrdering::kRandom)},
      {"1,1gr",
       [] {
         KeySpec k = With(Ending(Key(0, 0), 0, 0), KeyOrdering::kGeneralNumeric);
         k.reverse = true;
         return k;
       }()},
      {"1hb",
       [] {
         KeySpec k = With(Key(0, 0), KeyOrdering::kHumanNumeric);
         k.skipStartBlanks = true;
         return k;
       }()},
      {"1,1M", With(Ending(Key(0, 0), 0, 0), KeyOrdering::kMonth)},
  };
  for (const SpecCase& c : cases) {
    const KeyList list = ReadOptions({{"k", c.spec}});
    ASSERT_EQ(list.keys.size(), 1u) << c.spec;
    EXPECT_EQ(list.keys[0], c.key) << c.spec;
  }
}

TEST(KeyOptionsTest, SeveralKeysKeepTheirOrderAndSeparatorAndFlagsAreKept) {
  const KeyList list = ReadOptions(
      {{"t", ","}, {"k", "2,2n"}, {"key", "1,1"}, {"s", ""}, {"unique", ""}, {"field-separator", ","}});
  ASSERT_EQ(list.keys.size(), 2u);
  EXPECT_EQ(list.keys[0], With(Ending(Key(1, 0), 1, 0), KeyOrdering::kNumeric));
  EXPECT_EQ(list.keys[1], Ending(Key(0, 0), 0, 0));
  EXPECT_EQ(list.separator, ',');
  EXPECT_TRUE(list.stable);
  EXPECT_TRUE(list.unique);
  EXPECT_EQ(ReadOptions({{"t", "\\0"}}).separator, '\0');
}

// A key with no letter of its own takes every global option; one with any letter, even b or r,
// takes none of them.
TEST(KeyOptionsTest, GlobalOptionsReachOnlyKeysWithoutLettersOfTheirOwn) {
  const KeyList list = ReadOptions(
      {{"n", ""}, {"r", ""}, {"b", ""}, {"k", "2,2"}, {"k", "3,3b"}, {"k", "4,4r"}, {"k", "5,5f"}});
  ASSERT_EQ(list.keys.size(), 4u);
  KeySpec inherited = With(Ending(Key(1, 0), 1, 0), KeyOrdering::kNumeric);
  inherited.reverse = inherited.skipStartBlanks = inherited.skipEndBlanks = true;
  EXPECT_EQ(list.keys[0], inherited);
  KeySpec own = Ending(Key(2, 0), 2, 0);
  own.skipEndBlanks = true;
  EXPECT_EQ(list.keys[1], own);
  KeySpec reversed = Ending(Key(3, 0), 3, 0);
  reversed.reverse = true;
  EXPECT_EQ(list.keys[2], reversed);
  EXPECT_FALSE(list.keys[3].reverse);
  EXPECT_TRUE(list.keys[3].foldCase);
  EXPECT_TRUE(list.reverse);
}

TEST(KeyOptionsTest, GlobalOrderingsWithoutKeysMakeAWholeLineKeyButReverseAloneDoesNot) {
  const KeyList reversed = ReadOptions({{"r", ""}});
  EXPECT_TRUE(reversed.keys.empty());
  EXPECT_TRUE(reversed.reverse);
  const KeyList folded = ReadOptions({{"ignore-case", ""}, {"reverse", ""}});
  ASSERT_EQ(folded.keys.size(), 1u);
  EXPECT_TRUE(folded.keys[0].foldCase);
  EXPECT_TRUE(folded.keys[0].reverse);
  EXPECT_FALSE(folded.keys[0].hasEnd);
  EXPECT_EQ(ReadOptions({{"sort", "month"}}).keys.at(0).ordering, KeyOrdering::kMonth);
  EXPECT_EQ(ReadOptions({{"sort", "h"}}).keys.at(0).ordering, KeyOrdering::kHumanNumeric);
  EXPECT_EQ(ReadOptions({{"i", ""}, {"d", ""}}).keys.at(0).ignored, Ignored::kNonDictionary);
  EXPECT_EQ(ReadOptions({{"d", ""}, {"i", ""}}).keys.at(0).ignored, Ignored::kNonDictionary);
}

TEST(KeyOptionsTest, OtherOptionsAreLeftToTheCaller) {
  KeyOptionsReader reader;
  EXPECT_FALSE(reader.Option("o", "out"));
  EXPECT_FALSE(reader.Option("parallel", "2"));
  EXPECT_FALSE(reader.Option("z", ""));
  EXPECT_TRUE(reader.Option("random-source", "/dev/zero"));
  EXPECT_EQ(reader.Finish().randomSource, "/dev/zero");
}

struct ObsoleteCase {
  const char* start;
  std::optional<const char*> next;
  int taken;
  KeySpec key;
};

// "+F.C" counts from 0, "-F.C" ends before field F, or after C bytes of field F.
TEST(KeyOptionsTest, OldStylePositionsReadAsTheirKeys) {
  KeySpec blanks = Ending(Key(1, 1), 1, 3);
  blanks.skipStartBlanks = true;
  const ObsoleteCase cases[] = {
      {"+1", std::nullopt, 1, Key(1, 0)},
      {"+1", "-2", 2, Ending(Key(1, 0), 1, 0)},
      {"+0.1", "-0.3", 2, Ending(Key(0, 1), 0, 3)},
      {"+1.1b", "-1.3", 2, blanks},
      {"+1", "-0", 2, Ending(Key(1, 0), 0, 0)},
      {"+2.1", "-3.2", 2, Ending(Key(2, 1), 3, 2)},
      {"+1", "-x", 1, Key(1, 0)},
      {"+1", "-", 1, Key(1, 0)},
      {"+1n", "-2r", 2,
       [] {
         KeySpec k = With(Ending(Key(1, 0), 1, 0), KeyOrdering::kNumeric);
         k.reverse = true;
         return k;
       }()},
  };
  for (const ObsoleteCase& c : cases) {
    KeyOptionsReader reader;
    const auto next = c.next ? std::optional<std::string_view>(*c.next) : std::nullopt;
    EXPECT_EQ(reader.Operand(c.start, next), c.taken) << c.start;
    const KeyList list = reader.Finish();
    ASSERT_EQ(list.keys.size(), 1u) << c.start;
    EXPECT_EQ(list.keys[0], c.key) << c.start << " " << c.next.value_or("");
  }
}

TEST(KeyOptionsTest, OperandsThatAreNoOldStylePositionStayFileNames) {
  for (const char* operand : {"+", "+a", "+1x", "+1.x", "+1,2", "file", "-", "+-1"}) {
    KeyOptionsReader reader;
    EXPECT_EQ(reader.Operand(operand, "-2"), 0) << operand;
    EXPECT_TRUE(reader.Finish().keys.empty()) << operand;
  }
}

struct RefusalCase {
  Options options;
  const char* message;
  int status;
};

// Each refusal ends reading at the option at fault, or at the end for orderings that exclude each
// other, with sort(1)'s status.
TEST(KeyOptionsTest, MalformedKeysAndOrderingsAreRefusedWithTheirMessageAndStatus) {
  const RefusalCase cases[] = {
      {{{"k", "0"}}, "clé invalide « 0 » : numéro de champ nul (colonne 1)", 2},
      {{{"k", "-1"}}, "clé invalide « -1 » : numéro de champ invalide (colonne 1)", 2},
      {{{"k", ""}}, "clé invalide «  » : numéro de champ invalide (colonne 1)", 2},
      {{{"k", "b"}}, "clé invalide « b » : numéro de champ invalide (colonne 1)", 2},
      {{{"k", "1.0"}}, "clé invalide « 1.0 » : position de caractère nulle (colonne 3)", 2},
      {{{"k", "1.x"}}, "clé invalide « 1.x » : nombre invalide après « . » (colonne 3)", 2},
      {{{"k", "1,0"}}, "clé invalide « 1,0 » : numéro de champ nul (colonne 3)", 2},
      {{{"k", "1,x"}}, "clé invalide « 1,x » : nombre invalide après « , » (colonne 3)", 2},
      {{{"k", "1,2.x"}}, "clé invalide « 1,2.x » : nombre invalide après « . » (colonne 5)", 2},
      {{{"k", "1x"}}, "clé invalide « 1x » : caractère en trop (colonne 2)", 2},
      {{{"k", "1b.2"}}, "clé invalide « 1b.2 » : caractère en trop (colonne 3)", 2},
      {{{"k", "1,1e"}}, "clé invalide « 1,1e » : caractère en trop (colonne 4)", 2},
      {{{"t", ""}}, "valeur invalide pour « -t » : séparateur vide", 2},
      {{{"t", "ab"}},
       "valeur invalide pour « -t » : « ab » (un séparateur d'un seul caractère attendu, ou « \\0 » pour "
       "NUL)",
       2},
      {{{"field-separator", "\\1"}},
       "valeur invalide pour « --field-separator » : « \\1 » (un séparateur d'un seul caractère attendu, ou "
       "« \\0 » "
       "pour NUL)",
       2},
      {{{"t", ","}, {"t", ":"}}, "séparateurs incompatibles pour « -t » : « , » puis « : »", 2},
      {{{"n", ""}, {"R", ""}}, "les options « -nR » ne vont pas ensemble", 2},
      {{{"k", "1,1gM"}}, "les options « -gM » ne vont pas ensemble", 2},
      {{{"n", ""}, {"d", ""}}, "les options « -dn » ne vont pas ensemble", 2},
      {{{"f", ""}, {"i", ""}, {"M", ""}}, "les options « -fiM » ne vont pas ensemble", 2},
      {{{"h", ""}, {"V", ""}}, "les options « -hV » ne vont pas ensemble", 2},
      {{{"b", ""}, {"r", ""}, {"n", ""}, {"g", ""}}, "les options « -gn » ne vont pas ensemble", 2},
      {{{"sort", "x"}},
       "valeur invalide pour « --sort » : « x » (general-numeric, human-numeric, month, numeric, random ou "
       "version)",
       1},
      {{{"sort", ""}},
       "valeur ambiguë pour « --sort » : «  » (general-numeric, human-numeric, month, numeric, random ou "
       "version)",
       1},
  };
  for (const RefusalCase& c : cases) {
    try {
      ReadOptions(c.options);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const KeyError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
      EXPECT_EQ(error.Status(), c.status) << c.message;
    }
  }
}

TEST(KeyOptionsTest, OldStyleEndsAreRefusedWhereSortRefusesThem) {
  for (const auto& [end, message] :
       {std::pair{"-1x", "clé invalide « -1x » : caractère en trop (colonne 3)"},
        std::pair{"-1.x", "clé invalide « -1.x » : nombre invalide après « . » (colonne 4)"}}) {
    KeyOptionsReader reader;
    try {
      reader.Operand("+0", std::string_view(end));
      ADD_FAILURE() << "accepted: " << end;
    } catch (const KeyError& error) {
      EXPECT_EQ(std::string(error.what()), message);
      EXPECT_EQ(error.Status(), 2);
    }
  }
}

// Global orderings that exclude each other are refused only when some key takes them.
TEST(KeyOptionsTest, GlobalOrderingsThatNoKeyTakesAreNotChecked) {
  EXPECT_EQ(ReadOptions({{"n", ""}, {"R", ""}, {"k", "1,1n"}}).keys.at(0).ordering, KeyOrdering::kNumeric);
  EXPECT_THROW(ReadOptions({{"n", ""}, {"R", ""}, {"k", "1,1"}}), KeyError);
  EXPECT_EQ(ReadOptions({{"V", ""}, {"R", ""}, {"d", ""}}).keys.at(0).ordering, KeyOrdering::kRandom);
}

}  // namespace
}  // namespace ombrelis
