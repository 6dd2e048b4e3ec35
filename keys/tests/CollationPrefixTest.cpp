// A line's collation prefix of any chunk must be exactly those bytes of the first-level weights of
// the whole line (strxfrm up to its first byte 1, of the text up to its first NUL), whichever way it
// was made: from the weights of single printable ASCII chars, from a cut, or from the whole text.
#include <algorithm>
#include <array>
#include <cctype>
#include <clocale>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keys/CollationPrefix.h"
#include "testsupport/InLocale.h"

namespace ombrelis {
namespace {

using namespace std::string_literals;

CollationPrefix WholeLinePrefix(const std::string& line, size_t chunk) {
  const std::string text = line.substr(0, line.find('\0'));
  std::string key(std::strxfrm(nullptr, text.c_str(), 0) + 1, '\0');
  key.resize(std::strxfrm(key.data(), text.c_str(), key.size()));
  const std::string level = key.substr(0, key.find('\1'));
  std::array<unsigned char, kCollationPrefixBytes> bytes{};
  for (size_t i = 0; i < bytes.size() && chunk * bytes.size() + i < level.size(); ++i)
    bytes[i] = static_cast<unsigned char>(level[chunk * bytes.size() + i]);
  CollationPrefix prefix{0, 0};
  for (size_t i = 0; i < 8; ++i) {
    prefix.high = (prefix.high << 8) | bytes[i];
    prefix.low = (prefix.low << 8) | bytes[8 + i];
  }
  return prefix;
}

// Printable ASCII where elements of several chars or ignorable punctuation could meet a cut or the
// singles' weights, then random lines of it, of letters and punctuation, some ending in other bytes.
std::vector<std::string> Lines() {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  std::vector<std::string> lines = {"",
                                    "a",
                                    "ab",
                                    "/usr/share/locale/fr/LC_MESSAGES/coreutils.mo",
                                    "c'h",
                                    "c'hoari",
                                    "C'Hoari",
                                    "ddzs",
                                    "dzsungel",
                                    "ch",
                                    "chchchchchchchchchchchchchch",
                                    "ll",
                                    "l\xc2\xb7l",
                                    "a-b-c-d-e-f-g-h-i-j-k-l-m-n-o",
                                    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
                                    "                                        x",
                                    "'''''''''''''''''''''''a",
                                    letters + letters + "\xc3\xa9",
                                    letters + letters + letters + "e\xcc\x81",
                                    letters + "\0" + letters,
                                    "don't",
                                    "o''" + letters + letters,
                                    "G''" + letters,
                                    letters + "\t" + letters + "\x7f" + letters};
  const std::string alphabet =
      letters + "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789'-/._ ~!\"#$%&()*+,:;<=>?@[\\]^`{|}";
  const std::vector<std::string> ends = {"",          "",     "",     "\xc3\xa9", "\xcc\x81",
                                         "\xc2\xb7l", "\xe9", "\x01", "\t"};
  std::mt19937 random(11);
  for (int n = 0; n < 6000; ++n) {
    std::string line;
    for (size_t length = random() % 90; line.size() < length;)
      line.push_back(alphabet[random() % alphabet.size()]);
    lines.push_back(line + ends[random() % ends.size()]);
  }
  return lines;
}

class CollationPrefixTest : public InLocaleTest {};

TEST_P(CollationPrefixTest, EveryChunkIsThatOfTheWholeLinesFirstLevelWeights) {
  const CollationPrefixes prefixes = CollationPrefixes::Current();
  CollationScratch scratch;
  for (const std::string& line : Lines()) {
    for (size_t chunk = 0; chunk < 5; ++chunk) {
      const CollationPrefix made = prefixes.Of(line, scratch, chunk);
      const CollationPrefix expected = WholeLinePrefix(line, chunk);
      ASSERT_TRUE(made == expected) << '"' << line << "\" chunk " << chunk;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Locales, CollationPrefixTest,
                         ::testing::Values("fr_FR.UTF-8", "en_US.UTF-8", "fr_FR.ISO-8859-1"), LocaleTestName);

}  // namespace
}  // namespace ombrelis
