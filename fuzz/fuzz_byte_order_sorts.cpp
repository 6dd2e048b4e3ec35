// Every sort by unsigned bytes against an independent stable sort of the same strings, for any
// strings, depth and direction: the bucket string sort and the parallel engine on a string list, and
// the sort of lines with a tiny memory budget, which cuts its input into runs in temporary files and
// merges them, several passes when it may open few at once. Each must give the reference's output
// string for string, and the sort of lines must leave no temporary file behind.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "filesort/FileSort.h"
#include "fuzz/FuzzSupport.h"
#include "sort/Algorithms.h"
#include "sort/SortRunner.h"

using namespace ombrelis;
using namespace ombrelis::fuzz;

namespace {

constexpr size_t kMostStrings = 2000;
constexpr size_t kMostLines = 300;

enum class Tail { CountsAsZero, ShorterFirst };

// Stable order of the unsigned bytes of the first depth characters (at least one), ties in input
// order both ways. For the string list sorts a position past a string's end counts as code 0, so
// trailing zero codes of a key decide nothing; the sort of lines puts a key that ends first first.
std::vector<std::string> StableReference(std::vector<std::string> texts, int32_t depth, Direction direction,
                                         Tail tail) {
  const size_t keyLength = static_cast<size_t>(std::max(depth, 1));
  const auto key = [&](const std::string& s) {
    std::string_view key = std::string_view(s).substr(0, keyLength);
    while (tail == Tail::CountsAsZero && !key.empty() && key.back() == '\0') key.remove_suffix(1);
    return key;
  };
  std::stable_sort(texts.begin(), texts.end(), [&](const std::string& a, const std::string& b) {
    return direction == Direction::Ascending ? key(a) < key(b) : key(b) < key(a);
  });
  return texts;
}

int32_t LongestOf(const std::vector<std::string>& texts) {
  size_t longest = 0;
  for (const std::string& text : texts) longest = std::max(longest, text.size());
  return static_cast<int32_t>(longest);
}

// The texts as the table's algorithm of that name sorts them, run as the programs run it.
std::vector<std::string> SortedBy(std::string_view name, const std::vector<std::string>& texts, int32_t depth,
                                  Direction direction, unsigned threads) {
  TStringList list = ListOf(texts);
  const SortAlgorithm& algorithm = *AlgorithmTable().Find(name);
  SortRun run;
  run.longest = LongestOf(texts);
  run.threads = threads;
  RunSort(algorithm, list, KeyOf(algorithm, depth, direction), run);
  return TextsOf(list);
}

struct LineSortChoices {
  char terminator;
  uint64_t memoryBudget;
  unsigned filesPerMerge;
  unsigned threads;
};

// The lines sorted in bounded memory, from bytes to bytes, as the sort command does.
std::vector<std::string> LinesSorted(const std::vector<std::string>& lines, int32_t depth,
                                     Direction direction, const LineSortChoices& choices) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + choices.terminator;
  LineSortSettings settings;
  settings.algorithm = AlgorithmTable().Find("ombrelis-parallel");
  settings.key = KeyOf(*settings.algorithm, depth, direction);
  settings.threads = choices.threads;
  settings.terminator = choices.terminator;
  settings.memoryBudget = choices.memoryBudget;
  settings.mostFilesPerMerge = choices.filesPerMerge;
  const RunsFolder runs("fuzz_byte_order_sorts");
  settings.temporaryDirectories = {runs.Path()};
  BytesSource source(bytes, "fuzz");
  LineSource* const inputs[] = {&source};
  StringSink sink;
  SortLines(inputs, sink, settings);
  std::vector<std::string> sorted;
  std::string_view out = sink.Bytes();
  while (!out.empty()) {
    const size_t end = out.find(choices.terminator);
    if (end == std::string_view::npos) Fail("the sort of lines left its last line unterminated");
    sorted.emplace_back(out.substr(0, end));
    out.remove_prefix(end + 1);
  }
  return sorted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const int32_t depth = DepthFrom(input);
  const Direction direction = DirectionOfWindowByte(input.ConsumeIntegral<uint8_t>());
  const auto threads = input.ConsumeIntegralInRange<unsigned>(1, 4);
  LineSortChoices choices{input.ConsumeBool() ? '\0' : '\n',
                          input.ConsumeIntegralInRange<uint64_t>(1, 1 << 16),
                          input.ConsumeIntegralInRange<unsigned>(2, 5), threads};
  const std::vector<std::string> texts = StringsFrom(input, kMostStrings);

  const std::vector<std::string> reference = StableReference(texts, depth, direction, Tail::CountsAsZero);
  Expect(SortedBy("ombrelis", texts, depth, direction, 1) == reference,
         "the bucket string sort differs from the stable reference");
  Expect(SortedBy("ombrelis-parallel", texts, depth, direction, threads) == reference,
         "the parallel string sort differs from the stable reference");

  // A line cannot hold its terminator. With a budget of a few lines, each makes a temporary file:
  // fewer lines keep the runs quick.
  std::vector<std::string> lines(texts.begin(), texts.begin() + std::min(texts.size(), kMostLines));
  for (std::string& line : lines) std::erase(line, choices.terminator);
  Expect(LinesSorted(lines, depth, direction, choices) ==
             StableReference(lines, depth, direction, Tail::ShorterFirst),
         "the sort of lines differs from the stable reference");
  return 0;
}
