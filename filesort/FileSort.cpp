#include "filesort/FileSort.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "data/LineInput.h"
#include "data/LineOutput.h"
#include "filesort/KeyRule.h"
#include "filesort/Merge.h"
#include "filesort/ResourcePlan.h"
#include "filesort/TemporaryRuns.h"
#include "sort/SortRunner.h"
#include "strings/StringBlocks.h"

namespace ombrelis {

namespace {

constexpr int32_t kMostLinesPerRun = std::numeric_limits<int32_t>::max() - 1;
// How many lines ahead a run's writing asks for the characters.
constexpr int32_t kPrefetchDistance = 16;
// The largest block the heap hands out from its own memory rather than maps apart.
constexpr int kLargestHeapBlock = 128 << 10;

bool HasNul(std::string_view text) { return std::memchr(text.data(), '\0', text.size()) != nullptr; }

// The in-memory sort ties lines that differ only by NULs after the shorter one ends ("a" and "a\0"),
// where byte order puts the shorter first (last when descending); within each such run of tied
// neighbours, the lengths decide, ties keeping their order.
void PutPaddedTiesInByteOrder(TStringList& list, const SortKey& key) {
  const auto paddedEqual = [&](std::string_view a, std::string_view b) {
    a = key.Decisive(a);
    b = key.Decisive(b);
    if (a.size() > b.size()) std::swap(a, b);
    return b.substr(0, a.size()) == a && b.find_first_not_of('\0', a.size()) == std::string_view::npos;
  };
  const int32_t count = list.Count();
  int32_t start = 0;
  while (start < count) {
    int32_t end = start + 1;
    while (end < count && paddedEqual(list.Get(end - 1).View(), list.Get(end).View())) ++end;
    if (end - start > 1) {
      std::vector<AnsiString> group;
      for (int32_t i = start; i < end; ++i) group.push_back(list.Get(i));
      std::stable_sort(group.begin(), group.end(), [&](const AnsiString& a, const AnsiString& b) {
        return key.Ascending() ? key.Decisive(a.View()).size() < key.Decisive(b.View()).size()
                               : key.Decisive(a.View()).size() > key.Decisive(b.View()).size();
      });
      for (int32_t i = start; i < end; ++i) list.Put(i, std::move(group[static_cast<size_t>(i - start)]));
    }
    start = end;
  }
}

void SortInMemory(TStringList& list, int32_t longest, bool hasNul, const LineSortSettings& settings) {
  SortRun run;
  run.longest = longest;
  run.threads = settings.threads;
  run.stable = settings.stable || settings.unique;
  run.stackMargin = settings.stackMargin;
  RunSort(*settings.algorithm, list, settings.key, run);
  if (settings.key.ordering == Ordering::CharacterCodes && hasNul)
    PutPaddedTiesInByteOrder(list, settings.key);
}

// The first of each run of lines with equal keys.
TStringList FirstOfEachKey(TStringList& list, const SortKey& key) {
  TStringList kept;
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (kept.Count() == 0 || !SameKey(kept.Get(kept.Count() - 1).View(), list.Get(i).View(), key))
      kept.Add(list.Take(i));
  }
  list.Clear();
  return kept;
}

void WriteList(TStringList& list, ByteSink& output, const LineSortSettings& settings,
               const ResourcePlan& plan) {
  if (settings.unique) list = FirstOfEachKey(list, settings.key);
  if (output.Descriptor() >= 0) {
    WriteStrings(list, settings.terminator, output.Descriptor(), output.Description(), plan.writerThreads);
    return;
  }
  LineWriter writer(output, settings.terminator, plan.streamBufferBytes);
  for (int32_t i = 0; i < list.Count(); ++i) writer.Put(list.Get(i).View());
  writer.Flush();
}

// Lines gathered into a list until the budget is reached, then sorted and written as a run.
class RunMaker {
 public:
  RunMaker(const LineSortSettings& settings, const ResourcePlan& plan, TemporaryRuns& runs)
      : settings_(settings), plan_(plan), runs_(runs), merger_(settings, plan, runs) {}

  void Take(std::string_view line) {
    const uint64_t cost = LineFootprint(line.size());
    if (list_.Count() > 0 && (used_ + cost > plan_.runBytes || list_.Count() == kMostLinesPerRun)) WriteRun();
    if (line.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
      throw InputError("ligne trop longue (plus de 2147483647 octets)");
    if (list_.Count() == 0) StartRun();
    list_.Add(blocks_->New(line));
    used_ += cost;
    longest_ = std::max(longest_, static_cast<int32_t>(line.size()));
    hasNul_ = hasNul_ || HasNul(line);
  }

  // Everything in one run goes straight to output; otherwise the runs are merged there.
  void Finish(ByteSink& output) {
    if (merger_.Empty()) {
      SortInMemory(list_, longest_, hasNul_, settings_);
      WriteList(list_, output, settings_, plan_);
      return;
    }
    if (list_.Count() > 0) WriteRun();
    merger_.Finish(output);
  }

 private:
  // The entries are reserved for the most lines a run can hold; only those filled take memory.
  void StartRun() {
    const uint64_t most = std::min<uint64_t>(kMostLinesPerRun, plan_.runBytes / LineFootprint(0) + 1);
    list_.SetCapacity(static_cast<int32_t>(most));
    blocks_.emplace(0, 0, plan_.runPages);
  }

  void WriteRun() {
    SortInMemory(list_, longest_, hasNul_, settings_);
    const size_t run = runs_.Create();
    RunOutput file(runs_, run);
    LineWriter writer(file.Sink(), settings_.terminator, plan_.streamBufferBytes);
    // Each string is released once written, while its memory is still in the cache; the strings
    // ahead are asked for early, since the sorted order leaves them scattered.
    const int32_t count = list_.Count();
    AnsiString previous;
    for (int32_t i = 0; i < count; ++i) {
      if (i + kPrefetchDistance < count) list_.Get(i + kPrefetchDistance).Prefetch();
      AnsiString line = list_.Take(i);
      if (!settings_.unique || i == 0 || !SameKey(previous.View(), line.View(), settings_.key))
        writer.Put(line.View());
      previous = std::move(line);
    }
    writer.Flush();
    file.Close();
    // The entries go too: the pages a run of many short lines touched would stay with the list
    // while a run of long lines fills the budget with its strings.
    list_ = TStringList();
    blocks_.reset();
    used_ = 0;
    longest_ = 0;
    hasNul_ = false;
    merger_.MergeRunAsItComes(run);
  }

  const LineSortSettings& settings_;
  const ResourcePlan& plan_;
  TemporaryRuns& runs_;
  TStringList list_;
  // A new set of blocks for each run, the previous one's given back as its strings are written.
  std::optional<StringBlocks> blocks_;
  uint64_t used_ = 0;
  int32_t longest_ = 0;
  bool hasNul_ = false;
  Merger merger_;  // of the runs written
};

// The files read whole by the plan's readers, sorted at once and written by its copiers.
void SortWholeFiles(const std::vector<std::string>& paths, ByteSink& output, const LineSortSettings& settings,
                    const ResourcePlan& plan) {
  static std::vector<InputStrings*>* const kept = new std::vector<InputStrings*>;
  std::unique_ptr<InputStrings> owned = std::make_unique<InputStrings>();
  InputStrings& input = *owned;
  if (settings.releaseAtExit) kept->push_back(owned.release());
  ReadStrings(paths, settings.terminator, input, {.threads = plan.readerThreads});
  SortInMemory(input.list, input.longest, input.hasNul, settings);
  WriteList(input.list, output, settings, plan);
}

// The heap's allocator would otherwise keep the arrays of one run's sort, once freed, for the next,
// and raise the size from which it maps arrays of their own with each one freed: the holes they
// leave between runs of different line lengths would add up beyond the budget.
void GiveLargeBlocksBack() { mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock); }

}  // namespace

void SortLines(std::span<LineSource* const> inputs, ByteSink& output, const LineSortSettings& settings) {
  GiveLargeBlocksBack();
  const ResourcePlan plan = PlanSort(inputs, settings);
  if (plan.wholeFiles) {
    SortWholeFiles(*plan.wholeFiles, output, settings, plan);
    return;
  }
  TemporaryRuns runs(settings.temporaryDirectories, settings.compressProgram);
  RunMaker maker(settings, plan, runs);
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
  Merger merger(settings, plan, runs);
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
  std::string previous;
  uint64_t number = 0;
  for (std::string_view line; reader.Next(line);) {
    ++number;
    if (number > 1) {
      const int order = CompareLines(settings.key, previous, line);
      if (order > 0 || (settings.unique && order == 0)) return Disorder{number, std::string(line)};
    }
    previous.assign(line);
  }
  return std::nullopt;
}

}  // namespace ombrelis
