#include "filesort/FileSort.h"

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "data/LineInput.h"
#include "data/LineOutput.h"
#include "filesort/LineComparison.h"
#include "filesort/Merge.h"
#include "filesort/ResourcePlan.h"
#include "filesort/TemporaryRuns.h"
#include "strings/StringBlocks.h"
#include "system/TaskPool.h"

namespace ombrelis {

namespace {

constexpr int32_t kMostLinesPerRun = std::numeric_limits<int32_t>::max() - 1;
// How many lines ahead a run's writing asks for the characters.
constexpr int32_t kPrefetchDistance = 16;
// The largest block the heap hands out from its own memory rather than maps apart.
constexpr int kLargestHeapBlock = 128 << 10;

bool HasNul(std::string_view text) { return std::memchr(text.data(), '\0', text.size()) != nullptr; }

// Lines per block of the comparison of neighbours, and the fewest lines worth sharing among threads.
constexpr size_t kNeighboursPerBlock = 1 << 14;

// The first of each run of lines with equal keys. The list is sorted, so a line repeats the first of
// its run when it repeats its neighbour: the neighbours are compared side by side, on the threads.
TStringList FirstOfEachKey(TStringList& list, const LineComparison& comparison, unsigned threads) {
  const size_t count = static_cast<size_t>(list.Count());
  std::vector<char> repeats(count, 0);
  const size_t blocks = (count + kNeighboursPerBlock - 1) / kNeighboursPerBlock;
  TaskPool pool(blocks > 1 ? (threads == 0 ? AvailableCores() : threads) : 1);
  pool.ParallelFor(blocks, [&](size_t block) {
    const size_t end = std::min(count, (block + 1) * kNeighboursPerBlock);
    for (size_t i = std::max<size_t>(1, block * kNeighboursPerBlock); i < end; ++i) {
      const auto at = [&](size_t k) { return list.Get(static_cast<int32_t>(k)).View(); };
      repeats[i] = comparison.Repeats(at(i - 1), at(i));
    }
  });
  TStringList kept;
  for (size_t i = 0; i < count; ++i) {
    if (!repeats[i]) kept.Add(list.Take(static_cast<int32_t>(i)));
  }
  list.Clear();
  return kept;
}

// Sorts a list in memory and writes it, the repeats dropped under --unique where the sort left them.
void SortAndWriteList(TStringList& list, int32_t longest, bool hasNul, ByteSink& output,
                      const LineSortSettings& settings, const LineComparison& comparison,
                      const ResourcePlan& plan) {
  const bool repeatsDropped = comparison.Sort(list, longest, hasNul, true);
  if (settings.unique && !repeatsDropped) list = FirstOfEachKey(list, comparison, settings.threads);
  if (const int fd = output.Descriptor(); fd >= 0) {
    WriteStrings(list, settings.terminator, fd, output.Description(), plan.writerThreads, output.FlushedAtEnd());
    return;
  }
  LineWriter writer(output, settings.terminator, plan.streamBufferBytes);
  for (int32_t i = 0; i < list.Count(); ++i) writer.Put(list.Get(i).View());
  writer.Flush();
}

// Lines gathered into a list until the budget is reached, then sorted and written as a run. Where the
// plan overlaps the runs, a sorted run is written by a thread of its own while the next one's lines
// are read; the two share the room of one.
class RunMaker {
 public:
  // inputBytes: what the inputs hold, for the share of them taken; 0 when unknown.
  RunMaker(const LineSortSettings& settings, const LineComparison& comparison, const ResourcePlan& plan,
           TemporaryRuns& runs, uint64_t inputBytes)
      : settings_(settings),
        comparison_(comparison),
        plan_(plan),
        runs_(runs),
        inputBytes_(inputBytes),
        merger_(settings, comparison, plan, runs) {}
  ~RunMaker() {
    if (writer_.joinable()) writer_.join();
  }
  RunMaker(const RunMaker&) = delete;
  RunMaker& operator=(const RunMaker&) = delete;

  void Take(std::string_view line) {
    const uint64_t cost = LineFootprint(line.size());
    MakeRoomFor(cost);
    if (line.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
      throw InputError("ligne trop longue (plus de 2147483647 octets)");
    if (list_.Count() == 0) StartRun();
    list_.Add(blocks_->New(line));
    used_ += cost;
    longest_ = std::max(longest_, static_cast<int32_t>(line.size()));
    hasNul_ = hasNul_ || HasNul(line);
    takenBytes_ += line.size() + 1;
    ++takenLines_;
  }

  // Everything in one run goes straight to output; otherwise the runs are merged there.
  void Finish(ByteSink& output) {
    if (merger_.Empty() && !writtenRun_) {
      SortAndWriteList(list_, longest_, hasNul_, output, settings_, comparison_, plan_);
      return;
    }
    if (list_.Count() > 0) EndRun();
    FinishWriting();
    recycler_.Release();
    merger_.Finish(output, settings_.progress ? takenLines_ : 0);
  }

 private:
  // The blocks kept from the runs before count against the run until it takes them: where its lines
  // leave less of their room to blocks than the run before (shorter lines, whose entries take more
  // beside them), the blocks it will not take go back to the system as its lines need the room.
  void MakeRoomFor(uint64_t cost) {
    while (used_ + cost + recycler_.KeptBytes() > plan_.runBytes && recycler_.ReleaseOne()) {
    }
    if (list_.Count() > 0 && (used_ + cost > plan_.runBytes || list_.Count() == kMostLinesPerRun)) EndRun();
  }

  // The entries are reserved for the most lines a run can hold; only those filled take memory.
  void StartRun() {
    const uint64_t most = std::min<uint64_t>(kMostLinesPerRun, plan_.runBytes / LineFootprint(0) + 1);
    list_.SetCapacity(static_cast<int32_t>(most));
    blocks_.emplace(0, 0, plan_.runPages, &recycler_);
  }

  // Sorts the run's lines once the run before is written (the sort takes every thread), then writes
  // them: on the writer thread where the plan overlaps the runs and a thread can be had, at once
  // otherwise.
  void EndRun() {
    FinishWriting();
    const bool repeatsDropped = comparison_.Sort(list_, longest_, hasNul_, false);
    repeatsLeft_ = settings_.unique && !repeatsDropped;
    // The entries go with the run too: the pages a run of many short lines touched would stay with
    // the list while a run of long lines fills the budget with its strings.
    writing_ = std::move(list_);
    list_ = TStringList();
    blocks_.reset();
    used_ = 0;
    longest_ = 0;
    hasNul_ = false;
    writtenRun_ = runs_.Create();
    writtenBytes_ = takenBytes_;
    if (plan_.runsOverlap) {
      try {
        writer_ = std::thread([this] { WriteInBackground(); });
        return;
      } catch (const std::system_error&) {
        // No thread to spare: the run is written before the next one is read.
      }
    }
    WriteSorted();
    FinishWriting();
  }

  void WriteInBackground() noexcept {
    try {
      WriteSorted();
    } catch (...) {
      failure_ = std::current_exception();
    }
  }

  // Writes the sorted lines to the run's file. The strings ahead are asked for early, since the
  // sorted order leaves them scattered. They are released all together afterwards: one by one, each
  // would touch its block's count, as scattered.
  void WriteSorted() {
    RunOutput file(runs_, *writtenRun_);
    LineWriter writer(file.Sink(), settings_.terminator, plan_.streamBufferBytes, plan_.writesInBackground);
    const int32_t count = writing_.Count();
    std::string_view previous;
    for (int32_t i = 0; i < count; ++i) {
      if (i + kPrefetchDistance < count) writing_.Get(i + kPrefetchDistance).Prefetch();
      const std::string_view line = writing_.Get(i).View();
      if (!repeatsLeft_ || i == 0 || !comparison_.Repeats(previous, line)) writer.Put(line);
      previous = line;
    }
    writer.Flush();
    file.Close();
    writing_ = TStringList();
  }

  // Waits for the run being written, if any, then merges it as it comes: a pass's buffers take the
  // budget while it merges, the recycled blocks going first.
  void FinishWriting() {
    if (!writtenRun_) return;
    if (writer_.joinable()) writer_.join();
    const size_t run = *writtenRun_;
    writtenRun_.reset();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    merger_.MergeRunAsItComes(run, [this] { recycler_.Release(); });
    if (settings_.progress)
      settings_.progress(
          kRunsPhase,
          inputBytes_ > 0 ? static_cast<double>(writtenBytes_) / static_cast<double>(inputBytes_) : 0);
  }

  const LineSortSettings& settings_;
  const LineComparison& comparison_;
  const ResourcePlan& plan_;
  TemporaryRuns& runs_;
  // The blocks of the runs written, for the next run to fill: fresh memory costs more to hand out
  // than the lines cost to copy into it.
  StringBlocks::Recycler recycler_;
  TStringList list_;
  // A new set of blocks for each run, its memory taken from the runs before where they left some.
  std::optional<StringBlocks> blocks_;
  uint64_t used_ = 0;
  int32_t longest_ = 0;
  bool hasNul_ = false;
  const uint64_t inputBytes_;
  uint64_t takenBytes_ = 0;  // with their terminators
  uint64_t takenLines_ = 0;
  Merger merger_;  // of the runs written
  // The run being written, sorted, whether --unique still has its repeats to drop, and the input's
  // bytes taken up to its end.
  TStringList writing_;
  bool repeatsLeft_ = false;
  std::optional<size_t> writtenRun_;
  uint64_t writtenBytes_ = 0;
  std::exception_ptr failure_;  // of the writer thread
  std::thread writer_;
};

// The files read whole by the plan's readers, sorted at once and written by its copiers.
void SortWholeFiles(const std::vector<std::string>& paths, ByteSink& output, const LineSortSettings& settings,
                    const LineComparison& comparison, const ResourcePlan& plan) {
  static std::vector<InputStrings*>* const kept = new std::vector<InputStrings*>;
  std::unique_ptr<InputStrings> owned = std::make_unique<InputStrings>();
  InputStrings& input = *owned;
  if (settings.releaseAtExit) kept->push_back(owned.release());
  ReadStrings(paths, settings.terminator, input, {.threads = plan.readerThreads});
  SortAndWriteList(input.list, input.longest, input.hasNul, output, settings, comparison, plan);
}

// The heap's allocator would otherwise keep the arrays of one run's sort, once freed, for the next,
// and raise the size from which it maps arrays of their own with each one freed: the holes they
// leave between runs of different line lengths would add up beyond the budget.
void GiveLargeBlocksBack() { mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock); }

// The bytes of the inputs when each is a regular file, whose size is known before it is read; 0
// otherwise.
uint64_t InputBytes(std::span<LineSource* const> inputs) {
  uint64_t total = 0;
  for (const LineSource* input : inputs) {
    const std::optional<std::string> path = input->RegularFilePath();
    struct stat status {};
    if (!path || stat(path->c_str(), &status) != 0) return 0;
    total += static_cast<uint64_t>(status.st_size);
  }
  return total;
}

}  // namespace

void SortLines(std::span<LineSource* const> inputs, ByteSink& output, const LineSortSettings& settings) {
  GiveLargeBlocksBack();
  const ResourcePlan plan = PlanSort(inputs, settings);
  const std::unique_ptr<LineComparison> comparison = ComparisonFor(settings);
  if (plan.wholeFiles) {
    SortWholeFiles(*plan.wholeFiles, output, settings, *comparison, plan);
    return;
  }
  TemporaryRuns runs(settings.temporaryDirectories, settings.compressProgram);
  RunMaker maker(settings, *comparison, plan, runs, settings.progress ? InputBytes(inputs) : 0);
  for (LineSource* input : inputs) {
    LineReader reader(*input, settings.terminator, plan.streamBufferBytes);
    for (std::string_view line; reader.Next(line);) maker.Take(line);
  }
  maker.Finish(output);
}

// The whole of an input in a run of its own, for an input that is also the output: the output's first
// write would otherwise empty it before its lines are read.
size_t CopyToRun(LineSource& input, TemporaryRuns& runs, const ResourcePlan& plan) {
  const size_t run = runs.Create();
  RunOutput file(runs, run);
  std::vector<char> buffer(plan.streamBufferBytes);
  for (size_t got; (got = input.Read(buffer.data(), buffer.size())) > 0;)
    file.Sink().Write(buffer.data(), got);
  input.Release();
  file.Close();
  return run;
}

void MergeLines(std::span<LineSource* const> inputs, ByteSink& output, const LineSortSettings& settings) {
  const ResourcePlan plan = PlanMerge(settings);
  TemporaryRuns runs(settings.temporaryDirectories, settings.compressProgram);
  const std::unique_ptr<LineComparison> comparison = ComparisonFor(settings);
  Merger merger(settings, *comparison, plan, runs);
  const std::optional<FileIdentity> written = output.Identity();
  for (LineSource* input : inputs) {
    if (written && input->Identity() == written)
      merger.MergeRun(CopyToRun(*input, runs, plan));
    else
      merger.MergeInput(input);
  }
  merger.Finish(output);
}

std::optional<Disorder> FindDisorder(LineSource& input, const LineSortSettings& settings) {
  LineReader reader(input, settings.terminator, kMostStreamBufferBytes);
  const std::unique_ptr<LineComparison> comparison = ComparisonFor(settings);
  std::string previous;
  uint64_t number = 0;
  for (std::string_view line; reader.Next(line);) {
    ++number;
    if (number > 1) {
      const int order = comparison->Compare(previous, line);
      if (order > 0 || (settings.unique && order == 0)) return Disorder{number, std::string(line)};
    }
    previous.assign(line);
  }
  return std::nullopt;
}

}  // namespace ombrelis
