#include "filesort/ResourcePlan.h"

#include <algorithm>
#include <limits>

#include "filesort/FileProbes.h"
#include "keys/LineOrder.h"
#include "strings/AnsiString.h"
#include "strings/StringBlocks.h"
#include "system/MemoryGuard.h"
#include "system/TaskPool.h"

namespace ombrelis {

namespace {

constexpr size_t kLeastStreamBufferBytes = 4 << 10;
constexpr size_t kLeastMergeBufferBytes = 4 << 10;
constexpr size_t kMostMergeBufferBytes = 1 << 20;
// A line's entry in the list, the parallel sort's two words for it, and a word for its smaller arrays.
constexpr uint64_t kBytesPerLineInMemory = 8 + 8 + 24;
// Files kept for the standard streams, the output and the run being written, and a spare.
constexpr unsigned kReservedFiles = 6;
constexpr unsigned kMostFilesPerMerge = 128;
// From this size on, a run's strings are on huge pages; a smaller run could not afford the whole
// huge page that its last, partly filled block takes.
constexpr uint64_t kLeastRunBytesOnHugePages = uint64_t{16} << 20;
// The output of lines read whole is copied into this many buffers ahead of its writes when several
// threads copy it (data/LineOutput.cpp), each of about this size.
constexpr uint64_t kCopiedChunksAhead = 16;
constexpr uint64_t kCopiedChunkBytes = (1 << 20) + (1 << 18);
// Below this, a stream buffer's halves would cut the writes too small for a thread to gain on them.
constexpr size_t kLeastBackgroundWriteBytes = 256 << 10;

// Each stream buffer takes an eighth of the budget, within bounds.
size_t StreamBufferBytes(uint64_t budget) {
  return static_cast<size_t>(
      std::clamp<uint64_t>(budget / 8, kLeastStreamBufferBytes, kMostStreamBufferBytes));
}

// Whether the sort holds each line's encoded keys beside it while it sorts: a form about as large as
// the line (the keys' forms, and often the line itself, which decides last).
bool HoldsForms(const LineSortSettings& settings) { return settings.keyed && settings.keyed->HasEncoding(); }

// The runs get what the input and output buffers leave, or half the budget when they would take more,
// less a sixteenth for what a run holds beside its lines' counted footprint (the sort's own arrays,
// the allocator's slack), which would otherwise take the budget's allowance; the lines get half of
// that where their forms take the other half.
uint64_t RunBytes(uint64_t budget, size_t streamBufferBytes, const LineSortSettings& settings) {
  const uint64_t run = budget - std::min<uint64_t>(2 * uint64_t{streamBufferBytes}, budget / 2) - budget / 16;
  return HoldsForms(settings) ? run / 2 : run;
}

// As many files as the descriptors leave and the budget gives each the least buffer, beside the
// output's.
unsigned FilesPerMerge(unsigned asked, uint64_t budget, size_t streamBufferBytes) {
  const uint64_t affordable = (budget - std::min<uint64_t>(budget, streamBufferBytes)) / kLeastMergeBufferBytes;
  uint64_t most = asked > 0 ? std::max(asked, 2u) : std::min<uint64_t>(kMostFilesPerMerge, affordable);
  const std::optional<uint64_t> free = FreeDescriptors();
  if (free) most = std::min(most, *free > kReservedFiles ? *free - kReservedFiles : 0);
  return static_cast<unsigned>(std::max<uint64_t>(most, 2));
}

// The merged files' buffers share what the output's leaves of the budget.
size_t MergeBufferBytes(uint64_t budget, unsigned filesPerMerge, size_t streamBufferBytes) {
  const uint64_t left = budget - std::min<uint64_t>(budget, streamBufferBytes);
  return static_cast<size_t>(
      std::clamp<uint64_t>(left / filesPerMerge, kLeastMergeBufferBytes, kMostMergeBufferBytes));
}

// What copying the output of lines read whole takes: its buffers, on several threads or on one.
uint64_t CopiedOutputBytes(unsigned writerThreads) {
  return (writerThreads > 1 ? kCopiedChunksAhead : 1) * kCopiedChunkBytes;
}

// What the lines of some files would take in memory, and how many they would be, guessed from the
// lines of their samples; with what the files hold.
struct GuessedLines {
  uint64_t lines = 0;
  uint64_t footprint = 0;
  uint64_t fileBytes = 0;
};

GuessedLines GuessLines(const std::vector<std::string>& paths, char terminator) {
  GuessedLines total;
  for (const std::string& path : paths) {
    const std::optional<LineSample> sample = SampleLines(path, terminator);
    if (!sample) continue;
    const uint64_t ends = sample->terminators;
    const uint64_t lines =
        sample->sampledBytes == 0 ? 1 : sample->fileBytes / sample->sampledBytes * (ends + 1) + ends + 1;
    total.lines += lines;
    total.footprint += lines * LineFootprint(sample->fileBytes / lines);
    total.fileBytes += sample->fileBytes;
  }
  return total;
}

// A list holds at most this many lines; files that may hold more go through runs, which end before
// it. A file of fewer bytes cannot hold more lines; a larger one may, where its samples are not the
// whole story, so it goes through runs from half as many lines guessed.
constexpr uint64_t kMostLinesInAList = std::numeric_limits<int32_t>::max() - 1;

bool MayHoldTooManyLines(const GuessedLines& guessed) {
  return guessed.fileBytes > kMostLinesInAList && guessed.lines > kMostLinesInAList / 2;
}

// The files are read whole when their lines (and their forms, where the sort holds them) and the
// copies of the output fit the budget together, and a list can hold their lines; the output is copied
// by one thread when the copies of several would not fit.
std::optional<std::vector<std::string>> FilesThatFit(std::span<LineSource* const> inputs,
                                                     const LineSortSettings& settings, ResourcePlan& plan) {
  std::vector<std::string> paths;
  for (LineSource* input : inputs) {
    std::optional<std::string> path = input->RegularFilePath();
    if (!path) return std::nullopt;
    paths.push_back(std::move(*path));
  }
  const GuessedLines guessed = GuessLines(paths, settings.terminator);
  if (MayHoldTooManyLines(guessed)) return std::nullopt;
  const uint64_t lines = guessed.footprint * (HoldsForms(settings) ? 2 : 1);
  const uint64_t budget = Budget(settings);
  if (lines + CopiedOutputBytes(plan.writerThreads) > budget) plan.writerThreads = 1;
  if (lines + CopiedOutputBytes(plan.writerThreads) > budget) return std::nullopt;
  return paths;
}

// The run written and the run read share the runs' room, each losing the last block it may leave
// partly filled on huge pages; a merge pass made beside the run being read has half the budget.
void OverlapRuns(ResourcePlan& plan, uint64_t budget) {
  plan.runsOverlap = true;
  const uint64_t lastBlock = plan.runPages == StringBlocks::Pages::Huge ? StringBlocks::kBlockBytes : 0;
  plan.runBytes = (plan.runBytes - std::min(plan.runBytes, lastBlock)) / 2;
  plan.mergeBufferBytes = MergeBufferBytes(budget / 2, plan.filesPerMerge, plan.streamBufferBytes);
}

}  // namespace

uint64_t LineFootprint(size_t length) {
  constexpr size_t kLongest = std::numeric_limits<int32_t>::max();
  return AnsiString::FootprintBytes(static_cast<int32_t>(std::min(length, kLongest))) + kBytesPerLineInMemory;
}

// The threads' stacks take at most half of the address space left; the caller's own sort thread is
// one of them.
unsigned FittingThreads(unsigned threads) {
  if (threads == 0) threads = AvailableCores();
  const uint64_t room = AddressSpaceLeftBytes();
  if (room == std::numeric_limits<uint64_t>::max()) return threads;
  const uint64_t stacks = room / 2 / ThreadStackBytes();
  return static_cast<unsigned>(std::clamp<uint64_t>(stacks > 1 ? stacks - 1 : 1, 1, threads));
}

uint64_t Budget(const LineSortSettings& settings) {
  uint64_t budget = settings.memoryBudget;
  const uint64_t room = AddressSpaceLeftBytes();
  if (room != std::numeric_limits<uint64_t>::max()) {
    const uint64_t stacks = (FittingThreads(settings.threads) + 1) * ThreadStackBytes();
    budget = std::min(budget, room > stacks ? (room - stacks) / 3 : 0);
  }
  return std::max(budget, kLeastMemoryBudget);
}

ResourcePlan PlanMerge(const LineSortSettings& settings) {
  ResourcePlan plan;
  const uint64_t budget = Budget(settings);
  const unsigned threads = FittingThreads(settings.threads);
  plan.sortThreads = plan.writerThreads = threads;
  plan.readerThreads = threads + 1;
  plan.streamBufferBytes = StreamBufferBytes(budget);
  plan.writesInBackground = threads > 1 && plan.streamBufferBytes >= kLeastBackgroundWriteBytes;
  plan.runBytes = RunBytes(budget, plan.streamBufferBytes, settings);
  plan.runPages = plan.runBytes >= kLeastRunBytesOnHugePages ? StringBlocks::Pages::Huge : StringBlocks::Pages::Small;
  if (plan.runPages == StringBlocks::Pages::Huge) plan.runBytes -= StringBlocks::kBlockBytes;
  plan.filesPerMerge = FilesPerMerge(settings.mostFilesPerMerge, budget, plan.streamBufferBytes);
  plan.mergeBufferBytes = MergeBufferBytes(budget, plan.filesPerMerge, plan.streamBufferBytes);
  return plan;
}

ResourcePlan PlanSort(std::span<LineSource* const> inputs, const LineSortSettings& settings) {
  ResourcePlan plan = PlanMerge(settings);
  plan.wholeFiles = FilesThatFit(inputs, settings, plan);
  // Under a limit of the address space, the budget is what the limit leaves beside the stacks of the
  // threads planned; the runs then follow one another, leaving it the stacks they take when they
  // overlap.
  const bool addressSpaceLimited = AddressSpaceLeftBytes() != std::numeric_limits<uint64_t>::max();
  if (!plan.wholeFiles && plan.writesInBackground && !addressSpaceLimited)
    OverlapRuns(plan, Budget(settings));
  return plan;
}

uint64_t DefaultMemoryBudget() { return AvailableMemoryBytes() / 4 * 3; }

}  // namespace ombrelis
