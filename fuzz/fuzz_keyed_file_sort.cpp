// The sort of lines under sort(1)'s keys against a plain model: a stable sort by the order's
// CompareLines, then, with -u, the first line of each run that compares equal. The sort of lines
// takes a tiny memory budget, so that it cuts its input into runs in temporary files and merges
// them, and sorts each run by its encoded keys where they exist (else by comparisons); the merge of
// its output's pieces (-m) must give the same lines, and the order check must find no disorder in
// them. In the C locale and in French.
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "filesort/FileSort.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/KeyFuzzing.h"
#include "keys/LineOrder.h"
#include "sort/Algorithms.h"

using namespace ombrelis;
using namespace ombrelis::fuzz;

namespace {

constexpr size_t kMostLines = 200;

std::vector<std::string> Model(std::vector<std::string> lines, const LineOrder& order, bool unique) {
  std::stable_sort(lines.begin(), lines.end(),
                   [&](const std::string& a, const std::string& b) { return order.CompareLines(a, b) < 0; });
  if (!unique) return lines;
  std::vector<std::string> kept;
  for (std::string& line : lines) {
    if (kept.empty() || order.CompareLines(kept.back(), line) != 0) kept.push_back(std::move(line));
  }
  return kept;
}

std::string Joined(const std::vector<std::string>& lines, char terminator) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + terminator;
  return bytes;
}

std::vector<std::string> Split(std::string_view bytes, char terminator) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const size_t end = bytes.find(terminator);
    if (end == std::string_view::npos) Fail("the sort of lines left its last line unterminated");
    lines.emplace_back(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

// Sorts, or with merge merges, each of parts as one input.
std::vector<std::string> Through(const std::vector<std::vector<std::string>>& parts,
                                 LineSortSettings settings, bool merge) {
  const RunsFolder runs("fuzz_keyed_file_sort");
  settings.temporaryDirectories = {runs.Path()};
  std::vector<std::string> bytes;
  for (const auto& part : parts) bytes.push_back(Joined(part, settings.terminator));
  std::vector<std::unique_ptr<BytesSource>> sources;
  std::vector<LineSource*> inputs;
  for (const std::string& b : bytes) {
    sources.push_back(std::make_unique<BytesSource>(b, "fuzz"));
    inputs.push_back(sources.back().get());
  }
  StringSink sink;
  if (merge)
    MergeLines(inputs, sink, settings);
  else
    SortLines(inputs, sink, settings);
  return Split(sink.Bytes(), settings.terminator);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  KeyList keys;
  LineSortSettings settings;
  settings.keyed = FuzzedOrder(input, keys);
  if (!settings.keyed) return 0;
  settings.algorithm = AlgorithmTable().Find("ombrelis-parallel");
  settings.stable = keys.stable;
  settings.unique = keys.unique;
  settings.terminator = input.ConsumeBool() ? '\0' : '\n';
  settings.threads = input.ConsumeIntegralInRange<unsigned>(1, 4);
  settings.memoryBudget = input.ConsumeIntegralInRange<uint64_t>(1, 1 << 14);
  settings.mostFilesPerMerge = input.ConsumeIntegralInRange<unsigned>(2, 5);
  std::vector<std::string> lines = StringsFrom(input, kMostLines);
  for (std::string& line : lines) std::erase(line, settings.terminator);

  const std::vector<std::string> expected = Model(lines, *settings.keyed, keys.unique);
  const std::vector<std::string> sorted = Through({lines}, settings, false);
  Expect(sorted == expected, "the keyed sort of lines differs from the stable model");
  std::vector<std::vector<std::string>> pieces(3);
  for (size_t i = 0; i < sorted.size(); ++i)
    pieces[i * 3 / std::max<size_t>(sorted.size(), 1)].push_back(sorted[i]);
  Expect(Through(pieces, settings, true) == expected,
         "the merge of the sorted pieces differs from the model");
  const std::string bytes = Joined(sorted, settings.terminator);
  BytesSource source(bytes, "fuzz");
  Expect(!FindDisorder(source, settings), "the order check finds disorder in the sorted lines");
  return 0;
}
