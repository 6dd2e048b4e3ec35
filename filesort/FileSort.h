#pragma once
// Sorting and merging lines as sort(1) does, in any amount: what fits the memory budget is read
// whole and sorted in memory; a larger input is cut into sorted runs written to temporary files,
// then merged, several passes when there are more runs than the process may open at once. The merge
// streams to the output and is stable: lines whose keys tie come out in input order. Temporary files
// never outlive the call, nor a stop signal.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "filesort/LineStreams.h"
#include "sort/Algorithms.h"
#include "sort/SortKey.h"
#include "strings/StringList.h"

namespace ombrelis {

class LineOrder;

// The phases of a sort through temporary runs, as its progress names them: the runs sorted and
// written as the input is read, then the merge that writes the output.
inline const std::string kRunsPhase = "tri des passages";
inline const std::string kMergePhase = "fusion";

struct LineSortSettings {
  // What orders the lines; in memory, the algorithm below sorts by it, with its own ordering.
  SortKey key;
  // sort(1)'s keys and orderings, which decide instead of key when given; with them, stable and
  // unique must be the order's own -s and -u, and the algorithm must order bytes (it sorts the
  // lines' encoded keys where they have a form).
  std::shared_ptr<const LineOrder> keyed;
  bool stable = false;  // lines whose keys are equal keep their input order
  bool unique = false;  // of lines whose keys are equal, only the first in input order
  char terminator = '\n';
  uint64_t memoryBudget = 0;
  // The sort holds at most this many threads at once besides the caller (ResourcePlan.h tells how
  // each stage shares them); the sort in memory keeps to it too. 0 for as many as the processors
  // the process may use.
  unsigned threads = 0;
  std::vector<std::string> temporaryDirectories;  // taken in turn; empty: TMPDIR, then /tmp
  std::string compressProgram;  // keeps the temporary runs compressed (CompressedRuns.h); empty for none
  // Orders a list in memory by the key, run as RunSort runs it (its stable form when the lines' ties
  // must keep their order). With the character-code ordering, which ties "a" with "a\0", the lines
  // that differ only by such NULs are then put in byte order.
  const SortAlgorithm* algorithm = nullptr;
  // The key's depth counts UTF-8 characters instead of bytes (CharacterDepth.h), for text in a UTF-8
  // locale; the keyed order has no depth.
  bool depthInCharacters = false;
  uint64_t stackMargin = kStackMargin;
  // How many files one merge pass may read at once; 0 for what the process's limit leaves.
  unsigned mostFilesPerMerge = 0;
  // Lines read whole are left for the process's end to release, which is faster than one by one; a
  // program that sorts once and ends may choose it.
  bool releaseAtExit = false;
  // Told how far a sort through temporary runs has come: the phase (kRunsPhase, then kMergePhase)
  // and its share done, from 0 to 1 (0 while the input's size is unknown). A sort in memory
  // is quick and tells nothing. Empty for none.
  std::function<void(const std::string& phase, double done)> progress;
};

// Sorts the lines of every input, in order, to output. Raises InputError, FileWriteError,
// EOutOfMemory.
void SortLines(std::span<LineSource* const> inputs, ByteSink& output, const LineSortSettings& settings);

// Merges inputs that are each sorted already.
void MergeLines(std::span<LineSource* const> inputs, ByteSink& output, const LineSortSettings& settings);

struct Disorder {
  uint64_t line = 0;  // counted from 1
  std::string text;   // the line that comes too early
};

// The first line that breaks the order (with unique, that repeats the key of the line before it).
std::optional<Disorder> FindDisorder(LineSource& input, const LineSortSettings& settings);

// What a sort without --buffer-size may use: most of what the memory guard finds available.
uint64_t DefaultMemoryBudget();

}  // namespace ombrelis
