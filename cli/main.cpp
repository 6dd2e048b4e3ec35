// ombrelis-cli: the window's sorts and random lists from the command line, for scripts and for
// repeatable measurements.
#include <cstddef>
#include <span>

#include "cli/Cli.h"
#include "filesort/LocaleSortAlgorithm.h"
#include "system/HugePageHeap.h"

int main(int argc, char** argv) {
  const std::span<char* const> words(argv, static_cast<size_t>(argc));
  if (ombrelis::GainsFromHugePageHeap(words.subspan(words.empty() ? 0 : 1)))
    ombrelis::RestartWithHugePageHeap(argv);
  return ombrelis::RunCli(words.subspan(words.empty() ? 0 : 1),
                          {ombrelis::AlgorithmTable({ombrelis::LineSortAlgorithms()})});
}
