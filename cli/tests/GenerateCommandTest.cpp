// ombrelis-cli generate: the window's strings and every data kind, repeatable from a seed.
#include "cli/tests/CliTestSupport.h"

using namespace ombrelis;
using namespace ombrelis::cli_testing;

namespace {

// Each line must be one capital followed by eleven lowercase letters. Output is compared whole, so
// a seed has to fix both the strings and their order.
TEST_F(CliTest, GenerateMakesTheWindowsStringsAndRepeatsAGivenSeed) {
  const Outcome first = Cli({"generate", "--count", "50", "--length", "12", "--seed", "9"});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::vector<std::string> lines = Lines(first.out);
  ASSERT_EQ(lines.size(), 50u);
  for (const std::string& line : lines) {
    // The size test comes first because && stops there: on an empty line, begin() + 1 would step
    // past the end.
    const bool windowString =
        line.size() == 12 && std::isupper(line[0]) &&
        std::all_of(line.begin() + 1, line.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    EXPECT_TRUE(windowString) << line;
  }
  EXPECT_EQ(Cli({"generate", "--count", "50", "--length", "12", "--seed", "9"}).out, first.out);
  // Without this, a command that ignored --seed and always wrote the same strings would pass.
  EXPECT_NE(Cli({"generate", "--count", "50", "--length", "12", "--seed", "10"}).out, first.out);
}

TEST_F(CliTest, GenerateMakesEveryKindFromItsSeed) {
  const Outcome dna = Cli({"generate", "--kind", "dna", "--count", "5", "--length", "7", "--seed", "3"});
  ASSERT_EQ(dna.status, 0) << dna.err;
  const std::vector<std::string> lines = Lines(dna.out);
  ASSERT_EQ(lines.size(), 5u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.size(), 7u);
    EXPECT_EQ(line.find_first_not_of("ACGT"), std::string::npos) << line;
  }
  EXPECT_EQ(Cli({"generate", "--kind", "dna", "--count", "5", "--length", "7", "--seed", "3"}).out, dna.out);
  // Bytes hold line feeds, so they go out NUL-terminated only.
  const Outcome refused = Cli({"generate", "--kind", "bytes"});
  // The command must refuse with status 2 and name the missing option, rather than write strings
  // that cannot be told apart.
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("ajoutez -z"), std::string::npos) << refused.err;
  const Outcome bytes =
      Cli({"generate", "--kind", "bytes", "-z", "--count", "4", "--length", "30", "--seed", "1"});
  ASSERT_EQ(bytes.status, 0) << bytes.err;
  // Four strings of 30 bytes, each followed by its NUL, make 4 * 31 = 124 bytes.
  ASSERT_EQ(bytes.out.size(), 4u * 31);
  // The equality works both ways: a NUL must stand at 30, 61, 92 and 123, and nowhere else, so
  // none may occur inside a string.
  for (size_t i = 0; i < bytes.out.size(); ++i) EXPECT_EQ(bytes.out[i] == '\0', i % 31 == 30) << i;
  const Outcome paths = Cli({"generate", "--kind", "paths", "--count", "20", "--seed", "2"});
  ASSERT_EQ(paths.status, 0) << paths.err;
  for (const std::string& line : Lines(paths.out)) EXPECT_TRUE(line.starts_with("/usr/")) << line;
}

}  // namespace
