#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>

#include "strings/AnsiCompare.h"

using namespace ombrelis;

namespace {

using Strings = std::vector<std::string>;

// The three variables that choose the collation, restored after each test.
class CollationEnvironment : public ::testing::Test {
 protected:
  static constexpr const char* kVariables[] = {"LC_ALL", "LC_COLLATE", "LANG"};

  void SetUp() override {
    for (const char* variable : kVariables) {
      const char* value = std::getenv(variable);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < saved_.size(); ++i) Set(kVariables[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }
  static void Set(const char* variable, const char* value) {
    if (value)
      setenv(variable, value, 1);
    else
      unsetenv(variable);
  }

 private:
  std::vector<std::optional<std::string>> saved_;
};

struct EnvironmentCase {
  const char* lcAll;
  const char* lcCollate;
  const char* lang;
  const char* expected;
};

TEST_F(CollationEnvironment, TakesTheFirstNonEmptyOfLcAllLcCollateLang) {
  const EnvironmentCase cases[] = {
      {"fr_FR.UTF-8", "de_DE.UTF-8", "sv_SE.UTF-8", "fr_FR.UTF-8"},
      {"", "de_DE.UTF-8", "sv_SE.UTF-8", "de_DE.UTF-8"},
      {nullptr, "de_DE.UTF-8", "sv_SE.UTF-8", "de_DE.UTF-8"},
      {nullptr, "", "sv_SE.UTF-8", "sv_SE.UTF-8"},
      {nullptr, nullptr, "C", "C"},
      {"", "", "", ""},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const EnvironmentCase& c : cases) {
    Set("LC_ALL", c.lcAll);
    Set("LC_COLLATE", c.lcCollate);
    Set("LANG", c.lang);
    EXPECT_EQ(UserCollationLocale(), c.expected) << "expected " << c.expected;
  }
}

// The collation is opened from the environment on first use, so each case runs in a fresh process.
TEST_F(CollationEnvironment, OpensTheUsersLocaleOnFirstUse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto firstComparison = [](const char* lcAll, const char* s1, const char* s2) {
    unsetenv("LC_COLLATE");
    unsetenv("LANG");
    Set("LC_ALL", lcAll);
    std::exit(AnsiCompareStr(s1, s2) + 1);
  };
  // Swedish puts "å" after "z"; French and English next to "a"; byte order puts "B" before "a".
  EXPECT_EXIT(firstComparison("sv_SE.UTF-8", "z", "\xE5"), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(firstComparison("fr_FR.UTF-8", "z", "\xE5"), ::testing::ExitedWithCode(2), "");
  EXPECT_EXIT(firstComparison("fr_FR.UTF-8", "B", "a"), ::testing::ExitedWithCode(2), "");
  EXPECT_EXIT(firstComparison("C", "B", "a"), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(firstComparison(nullptr, "B", "a"), ::testing::ExitedWithCode(0), "");
}

struct Pair {
  std::string s1;
  std::string s2;
  int32_t expected;
};

// Locales whose order is that of the bytes: the C locale in its spellings, none at all, and a
// locale name that the collation service refuses.
class ByteOrderLocales : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { SetCollationLocale(GetParam()); }
};

TEST_P(ByteOrderLocales, CompareUnsignedBytesThenLength) {
  const Pair pairs[] = {
      {"B", "a", -1},
      {"a", "B", 1},
      {"Z", "a", -1},
      {"a", "z", -1},
      {"z", "\xE9", -1},
      {"\xE9", "f", 1},
      {"\x80", "\x7F", 1},
      {"ab", "abc", -1},
      {"abc", "ab", 1},
      {"", "a", -1},
      {"", "", 0},
      {"abc", "abc", 0},
      {std::string("a\0b", 3), "a", 1},
      {std::string("a\0", 2), std::string("a\x01", 2), -1},
  };
  for (const Pair& p : pairs) EXPECT_EQ(AnsiCompareStr(p.s1, p.s2), p.expected) << p.s1 << " / " << p.s2;
}

INSTANTIATE_TEST_SUITE_P(Locales, ByteOrderLocales,
                         ::testing::Values("C", "POSIX", "C.UTF-8", "C.utf8", "POSIX.ISO-8859-1", "",
                                           "fr_FR@colStrength=unknown"));

class FrenchCollation : public ::testing::Test {
 protected:
  void SetUp() override { SetCollationLocale("fr_FR.UTF-8"); }
};

// Each chain is in strictly increasing French order (tertiary strength, accents weighed from the
// start of the word as in France), in Windows-1252.
TEST_F(FrenchCollation, FollowsTheLanguagesOrder) {
  const std::vector<Strings> chains = {
      {"a", "A", "b", "B", "z", "Z"},                           // lower before upper, letters first
      {"e", "E", "\xE9", "\xC9", "\xE8", "\xEA", "f"},          // e E é É è ê, all before f
      {"cote", "cot\xE9", "c\xF4te", "C\xF4te", "c\xF4t\xE9"},  // cote coté côte Côte côté
      {"\xE9l\xE9phant",
       "Z\xE8"
       "bre"},                              // éléphant before Zèbre
      {"oe", "\x9C", "of"},                 // œ is o + e
      {"ss", "\xDF", "st"},                 // ß is s + s
      {"y", "\xFF", "z"},                   // ÿ next to y
      {"\x80", "0", "9", "a"},              // € before digits before letters
      {"cafe", "Cafe", "CAFE", "caf\xE9"},  // case only, then accent
  };
  for (const Strings& chain : chains) {
    for (size_t i = 0; i < chain.size(); ++i) {
      EXPECT_EQ(AnsiCompareStr(chain[i], chain[i]), 0) << chain[i];
      for (size_t j = i + 1; j < chain.size(); ++j) {
        EXPECT_EQ(AnsiCompareStr(chain[i], chain[j]), -1) << chain[i] << " before " << chain[j];
        EXPECT_EQ(AnsiCompareStr(chain[j], chain[i]), 1) << chain[j] << " after " << chain[i];
      }
    }
  }
}

// Texts of every length up to a few blocks that differ in a single place, or in length only: the
// change is found wherever it stands, and an accented letter is decoded wherever it stands.
TEST_F(FrenchCollation, TellsTextsApartByAnyOneCharacter) {
  for (size_t n = 1; n <= 131; ++n) {
    std::string text(n, ' ');
    for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + i % 26);
    EXPECT_EQ(AnsiCompareStr(text, text + 'a'), -1) << n;
    for (size_t at = 0; at < n; ++at) {
      std::string upper = text;
      upper[at] = static_cast<char>(text[at] - 'a' + 'A');
      ASSERT_EQ(AnsiCompareStr(text, upper), -1) << n << " at " << at;
      std::string accented = text;
      std::string following = text;
      accented[at] = '\xE9';
      following[at] = 'f';
      ASSERT_EQ(AnsiCompareStr(accented, following), -1) << n << " at " << at;  // é before f
      ASSERT_EQ(AnsiCompareStr(following, accented), 1) << n << " at " << at;
    }
  }
}

TEST_F(FrenchCollation, TheLocaleCanBeChanged) {
  EXPECT_EQ(AnsiCompareStr("z", "\xE5"), 1);  // å next to a
  SetCollationLocale("sv_SE.UTF-8");
  EXPECT_EQ(AnsiCompareStr("z", "\xE5"), -1);  // å after z
  SetCollationLocale("C");
  EXPECT_EQ(AnsiCompareStr("a", "B"), 1);
}

// An independent reference: ICU's own Windows-1252 converter and its UTF-16 comparison.
class ReferenceCollation {
 public:
  explicit ReferenceCollation(const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open(locale, &status);
    ucol_setStrength(collator_, UCOL_TERTIARY);
    converter_ = ucnv_open("windows-1252", &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  }
  ~ReferenceCollation() {
    ucnv_close(converter_);
    ucol_close(collator_);
  }
  ReferenceCollation(const ReferenceCollation&) = delete;
  ReferenceCollation& operator=(const ReferenceCollation&) = delete;

  int32_t Compare(const std::string& s1, const std::string& s2) {
    const std::u16string u1 = Decode(s1);
    const std::u16string u2 = Decode(s2);
    return ucol_strcoll(collator_, u1.data(), static_cast<int32_t>(u1.size()), u2.data(),
                        static_cast<int32_t>(u2.size()));
  }

 private:
  std::u16string Decode(const std::string& s) {
    std::u16string u(s.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_toUChars(converter_, reinterpret_cast<UChar*>(u.data()), static_cast<int32_t>(u.size()),
                      s.data(), static_cast<int32_t>(s.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    u.resize(static_cast<size_t>(length));
    return u;
  }

  UCollator* collator_ = nullptr;
  UConverter* converter_ = nullptr;
};

// Pairs that share long stretches, over every byte, short and long (beyond any stack buffer), some
// pure ASCII and some with a single other byte far into the string.
std::vector<std::pair<std::string, std::string>> RandomPairs(uint32_t seed) {
  std::mt19937 rng(seed);
  auto draw = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int round = 0; round < 3000; ++round) {
    const int maxLength = round % 50 == 0 ? 1200 : 40;
    const int highest = round % 3 == 0 ? 0x7F : 0xFF;
    std::string a(static_cast<size_t>(draw(0, maxLength)), 'a');
    for (char& c : a) c = static_cast<char>(round % 5 == 0 ? draw(0, highest) : draw('a', 'e'));
    std::string b = a;
    if (!b.empty()) {
      const size_t at = static_cast<size_t>(draw(0, static_cast<int>(b.size()) - 1));
      b[at] = static_cast<char>(draw(0, highest));
      if (draw(0, 3) == 0) b.resize(at);
    }
    pairs.emplace_back(a, b);
  }
  return pairs;
}

class AgreesWithReference : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { SetCollationLocale(GetParam()); }
};

TEST_P(AgreesWithReference, OnRandomWindows1252Pairs) {
  ReferenceCollation reference(GetParam());
  for (const auto& [a, b] : RandomPairs(77)) {
    const int32_t expected = reference.Compare(a, b);
    ASSERT_EQ(AnsiCompareStr(a, b), expected) << '"' << a << "\" / \"" << b << '"';
    ASSERT_EQ(AnsiCompareStr(b, a), -expected) << '"' << b << "\" / \"" << a << '"';
    ASSERT_EQ(AnsiCompareStr(a, a), 0) << '"' << a << '"';
  }
}

TEST_P(AgreesWithReference, OnEveryPairOfCharacters) {
  ReferenceCollation reference(GetParam());
  for (int c1 = 0; c1 < 256; ++c1) {
    for (int c2 = 0; c2 < 256; ++c2) {
      const std::string a{'e', static_cast<char>(c1)};
      const std::string b{'e', static_cast<char>(c2)};
      ASSERT_EQ(AnsiCompareStr(a, b), reference.Compare(a, b)) << "codes " << c1 << " and " << c2;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Locales, AgreesWithReference,
                         ::testing::Values("fr_FR.UTF-8", "de_DE.UTF-8", "sv_SE.UTF-8", "en_US.UTF-8"),
                         [](const auto& info) { return std::string(info.param).substr(0, 5); });

}  // namespace

// The texts read in the locale's own character set, as the command-line tool reads its files.
class LocaleEncoding : public ::testing::Test {
 protected:
  void TearDown() override {
    SetTextEncoding(TextEncoding::Windows1252);
    SetCollationLocale(UserCollationLocale());
  }
};

TEST_F(LocaleEncoding, UnderUtf8AccentedLettersSortWithTheirBaseLetters) {
  SetTextEncoding(TextEncoding::Locale);
  SetCollationLocale("fr_FR.UTF-8");
  const std::vector<std::string> chain = {"abeille", "École", "ete", "été", "Été", "être", "zèbre"};
  for (size_t i = 0; i < chain.size(); ++i) {
    for (size_t j = i + 1; j < chain.size(); ++j) {
      EXPECT_EQ(AnsiCompareStr(chain[i], chain[j]), -1) << chain[i] << " before " << chain[j];
      EXPECT_EQ(AnsiCompareStr(chain[j], chain[i]), 1) << chain[j] << " after " << chain[i];
    }
  }
}

// A byte outside any well-formed character is a character of its own, after every letter, in byte
// order among its kind, and the order stays consistent whatever the bytes.
TEST_F(LocaleEncoding, UnderUtf8MalformedBytesCompareConsistently) {
  SetTextEncoding(TextEncoding::Locale);
  SetCollationLocale("fr_FR.UTF-8");
  EXPECT_EQ(AnsiCompareStr("z", "\xC3"), -1);
  EXPECT_EQ(AnsiCompareStr("\xC3", "\xE9"), -1);
  EXPECT_EQ(AnsiCompareStr("\xE9", "\xFF"), -1);
  EXPECT_EQ(AnsiCompareStr("\xE9t\xE9", "\xE9t\xE9"), 0);
  EXPECT_EQ(AnsiCompareStr("\xC3\xA9", "\xC3"), -1);  // é, a letter, before a lone lead byte
  std::mt19937 random(5);
  std::vector<std::string> texts;
  for (int i = 0; i < 150; ++i) {
    std::string text(random() % 5, 'a');
    for (char& c : text) c = "a\xC3\xA9\xE9\xFF\x80z"[random() % 7];
    texts.push_back(text);
  }
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      const int32_t ab = AnsiCompareStr(a, b);
      ASSERT_EQ(AnsiCompareStr(b, a), -ab) << a << " / " << b;
      if (ab != 0) continue;
      ASSERT_EQ(a, b) << "only identical texts are equal here";
    }
  }
  // Transitive: sorted by the comparison, every later text comes after every earlier one.
  std::sort(texts.begin(), texts.end(),
            [](const std::string& a, const std::string& b) { return AnsiCompareStr(a, b) < 0; });
  for (size_t i = 0; i < texts.size(); ++i) {
    for (size_t j = i + 1; j < texts.size(); ++j)
      ASSERT_LE(AnsiCompareStr(texts[i], texts[j]), 0) << i << " " << j;
  }
}

TEST_F(LocaleEncoding, UnderLatin1TheBytesAreLatin1Letters) {
  SetTextEncoding(TextEncoding::Locale);
  SetCollationLocale("fr_FR.ISO-8859-1");
  EXPECT_EQ(AnsiCompareStr("\xE9t\xE9", "f"), -1);  // été before f
  EXPECT_EQ(AnsiCompareStr("ete", "\xE9t\xE9"), -1);
  // 0x8A: a control code in Latin-1, which the collation ignores; Š in Windows-1252, after a.
  EXPECT_EQ(AnsiCompareStr("\x8A", "a"), -1);
  SetTextEncoding(TextEncoding::Windows1252);
  SetCollationLocale("fr_FR.ISO-8859-1");
  EXPECT_EQ(AnsiCompareStr("\x8A", "a"), 1);
}
