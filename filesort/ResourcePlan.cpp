#include "filesort/ResourcePlan.h"

#include <algorithm>
#include <limits>

#include "filesort/FileProbes.h"
#include "strings/AnsiString.h"
#include "system/MemoryGuard.h"
#include "system/TaskPool.h"

namespace ombrelis {

namespace {

constexpr size_t kLeastStreamBufferBytes = 4 << 10;
constexpr size_t kLeastMergeBufferBytes = 16 << 10;
constexpr size_t kMostMergeBufferBytes = 1 << 20;
constexpr uint64_t kBytesPerLineInMemory = 8 + 16 + 32;
// Files kept for the standard streams, the output and the run being written, and a spare.
constexpr unsigned kReservedFiles = 6;
constexpr unsigned kMostFilesPerMerge = 128;

// Each stream buffer takes an eighth of the budget, within bounds.
size_t StreamBufferBytes(uint64_t budget) {
  return static_cast<size_t>(
      std::clamp<uint64_t>(budget / 8, kLeastStreamBufferBytes, kMostStreamBufferBytes));
}

// The runs get what the input and output buffers leave, or half the budget when they would take more.
uint64_t RunBytes(uint64_t budget, size_t streamBufferBytes) {
  return budget - std::min<uint64_t>(2 * uint64_t{streamBufferBytes}, budget / 2);
}

unsigned FilesPerMerge(unsigned asked) {
  if (asked > 0) return std::max(asked, 2u);
  const std::optional<uint64_t> free = FreeDescriptors();
  if (!free) return kMostFilesPerMerge;
  const uint64_t left = *free > kReservedFiles ? *free - kReservedFiles : 0;
  return static_cast<unsigned>(std::clamp<uint64_t>(left, 2, kMostFilesPerMerge));
}

// The merged files' buffers share the budget with the output's and a spare.
size_t MergeBufferBytes(uint64_t budget, unsigned filesPerMerge) {
  return static_cast<size_t>(
      std::clamp<uint64_t>(budget / (filesPerMerge + 2), kLeastMergeBufferBytes, kMostMergeBufferBytes));
}

// What the strings of these files would take in memory, guessed from the lines of their samples.
uint64_t GuessedFootprint(const std::vector<std::string>& paths, char terminator) {
  uint64_t total = 0;
  for (const std::string& path : paths) {
    const std::optional<LineSample> sample = SampleLines(path, terminator);
    if (!sample) continue;
    const uint64_t ends = sample->terminators;
    const uint64_t lines =
        sample->sampledBytes == 0 ? 1 : sample->fileBytes / sample->sampledBytes * (ends + 1) + ends + 1;
    total += lines * LineFootprint(sample->fileBytes / lines);
  }
  return total;
}

std::optional<std::vector<std::string>> FilesThatFit(std::span<LineSource* const> inputs,
                                                     const LineSortSettings& settings) {
  std::vector<std::string> paths;
  for (LineSource* input : inputs) {
    std::optional<std::string> path = input->RegularFilePath();
    if (!path) return std::nullopt;
    paths.push_back(std::move(*path));
  }
  if (GuessedFootprint(paths, settings.terminator) > settings.memoryBudget) return std::nullopt;
  return paths;
}

}  // namespace

uint64_t LineFootprint(size_t length) {
  constexpr size_t kLongest = std::numeric_limits<int32_t>::max();
  return AnsiString::FootprintBytes(static_cast<int32_t>(std::min(length, kLongest))) + kBytesPerLineInMemory;
}

ResourcePlan PlanMerge(const LineSortSettings& settings) {
  ResourcePlan plan;
  const unsigned threads = settings.threads > 0 ? settings.threads : AvailableCores();
  plan.sortThreads = plan.writerThreads = threads;
  plan.readerThreads = threads + 1;
  plan.streamBufferBytes = StreamBufferBytes(settings.memoryBudget);
  plan.runBytes = RunBytes(settings.memoryBudget, plan.streamBufferBytes);
  plan.filesPerMerge = FilesPerMerge(settings.mostFilesPerMerge);
  plan.mergeBufferBytes = MergeBufferBytes(settings.memoryBudget, plan.filesPerMerge);
  return plan;
}

ResourcePlan PlanSort(std::span<LineSource* const> inputs, const LineSortSettings& settings) {
  ResourcePlan plan = PlanMerge(settings);
  plan.wholeFiles = FilesThatFit(inputs, settings);
  return plan;
}

uint64_t DefaultMemoryBudget() { return AvailableMemoryBytes() / 4 * 3; }

}  // namespace ombrelis
