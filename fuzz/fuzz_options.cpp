// The option parser of every command, on any arguments: the parser either takes them all or refuses
// them with one line of UTF-8, and it never crashes. Each command line starts with --help, which no option
// can take as its value, so that a command line that is taken prints the help (thrown away here) instead of
// starting work; the options after it are read and checked all the same.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <string>
#include <string_view>

#include "cli/Commands.h"
#include "fuzz/FuzzSupport.h"
#include "system/Exceptions.h"

using namespace ombrelis;
using namespace ombrelis::fuzz;

namespace {

struct Command {
  const char* name;
  int (*run)(std::span<char* const> arguments, const CliConfiguration& configuration);
};

constexpr std::array<Command, 4> kCommands = {{
    {"sort", RunSortCommand},
    {"bench", RunBenchCommand},
    {"sweep", RunSweepCommand},
    {"generate", RunGenerateCommand},
}};

// Words the commands know, so that the fuzzer reaches past "option inconnue" from the start.
constexpr std::array<std::string_view, 37> kWords = {
    "--algorithm",
    "--depth",
    "--descending",
    "-z",
    "--zero-terminated",
    "--count",
    "--length",
    "--runs",
    "--warmup",
    "--seed",
    "--check",
    "--json",
    "--csv",
    "--from",
    "--to",
    "--factor",
    "--plot",
    "--reference",
    "--kind",
    "--input",
    "--markdown",
    "dna",
    "paths",
    "bytes",
    "ombrelis",
    "quicksort",
    "std-sort",
    "0",
    "-1",
    "2147483648",
    "-2147483648",
    "250",
    "-",
    "--depth=",
    "=",
    "x.svg",
    "ombrelis,ombrelis",
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Should a command line ever start work, the files it names by relative paths cannot be made: the
  // working folder is one where no file can be created, not even by root.
  if (chdir("/proc") != 0) Fail("cannot change to a folder where nothing can be written");
  // The help texts of the command lines that are taken.
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  close(null);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const Command& command = kCommands[input.ConsumeIntegralInRange<size_t>(0, kCommands.size() - 1)];
  std::vector<std::string> words = {"--help"};
  while (input.remaining_bytes() > 0 && words.size() < 33) {
    if (input.ConsumeBool())
      words.emplace_back(kWords[input.ConsumeIntegralInRange<size_t>(0, kWords.size() - 1)]);
    else
      words.push_back(input.ConsumeRandomLengthString(64));
  }
  std::vector<char*> arguments;
  for (std::string& word : words) arguments.push_back(word.data());
  try {
    static const CliConfiguration kConfiguration;
    Expect(command.run(arguments, kConfiguration) == 0,
           "a command line taken without an error, yet a failure status");
  } catch (const UsageError& error) {
    ExpectOneLineOfUtf8(error.what());
  }
  return 0;
}
