#pragma once
// How one sort or merge of lines shares its memory budget and its threads, decided once, from the
// budget, the thread bound and the inputs, before any line is read: every buffer, run and pool of
// the sort takes its size from here, so that what they take together is decided in one place.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "filesort/FileSort.h"
#include "strings/StringBlocks.h"

namespace ombrelis {

// The largest buffer a stream of lines gets, which the order check reads with.
constexpr size_t kMostStreamBufferBytes = 1 << 20;

// The least budget a sort plans with, whatever is asked (down to 0): a few buffers and runs of a few
// thousand short lines, so that the time stays in proportion to the input. It is far below the
// process's own footprint, the libraries and the stacks, which any budget comes on top of.
constexpr uint64_t kLeastMemoryBudget = 64 << 10;

// With a bound of N threads, the process holds at most N + 1 at once: the calling thread and N more.
// The stages follow one another, each within that: the readers of the files read whole are the caller
// and N more, since a reader often waits for the system to hand it fresh memory; the sort in memory
// runs on N threads while the caller waits for it (it takes a thread of its own for its stack); the
// output is copied by N - 1 threads while the caller writes; runs and merges are read by the caller
// and, when N is more than 1, written by one thread more, and a run by another one while the caller
// reads the next run.
struct ResourcePlan {
  // The threads at work at once in each stage, the caller's included.
  unsigned sortThreads = 1;
  unsigned readerThreads = 1;
  unsigned writerThreads = 1;
  size_t streamBufferBytes = 0;  // each buffer that lines are read into or written from
  // Whether the runs and the merges write their lines from a thread of their own (LineWriter), the
  // buffer then halved between the lines being written and the next ones.
  bool writesInBackground = false;
  // Whether a sorted run is written by a thread of its own while the next run is read (then it
  // holds half the runs' room, and a merge pass made meanwhile the buffers of half the budget).
  bool runsOverlap = false;
  uint64_t runBytes = 0;         // what the lines of one sorted run take in memory (LineFootprint)
  // A run's strings are packed in blocks of their own, which go back to the system as the run is
  // written: the heap would keep the room of one run's lines for the next, whose lengths may differ.
  StringBlocks::Pages runPages = StringBlocks::Pages::Small;
  unsigned filesPerMerge = 2;    // the files one merge pass reads at once
  size_t mergeBufferBytes = 0;   // the buffer of each of them
  // Every input's path, when all are regular files whose lines fit the budget: they are read whole,
  // by several threads, and sorted at once.
  std::optional<std::vector<std::string>> wholeFiles;
};

// What a line of this length takes in memory while it waits to be sorted: its string, its entry in
// the list, the list's room to grow, and what the sort in memory takes for it.
uint64_t LineFootprint(size_t length);

ResourcePlan PlanSort(std::span<LineSource* const> inputs, const LineSortSettings& settings);

// The budget the sort plans with: the one asked for, at least the least there is, and at most what an
// address-space limit leaves once the threads' stacks are in it (the runs' blocks and entries are
// mapped ahead of their use, up to twice what they hold).
uint64_t Budget(const LineSortSettings& settings);

// The threads, of those asked for (0 for every processor), whose stacks an address-space limit leaves
// room for beside the budget: at least 1, fewer rather than none.
unsigned FittingThreads(unsigned threads);

// A merge of inputs sorted already, which reads none of them whole.
ResourcePlan PlanMerge(const LineSortSettings& settings);

}  // namespace ombrelis
