#pragma once
// The sort in memory of lines under sort(1)'s keys, always stable. Where every key has a byte form,
// the parallel radix engine sorts the lines by levels: a key of text compared byte by byte read where
// it lies in each line, or short forms of the keys made once, in parallel, then the whole lines for
// the ties (or forms that carry the lines, where a line holds a NUL); otherwise a parallel merge sort
// compares the lines through the order.

#include <cstdint>
#include <vector>

#include "keys/LineOrder.h"
#include "sort/Algorithms.h"
#include "sort/SortRunner.h"
#include "strings/StringList.h"
#include "system/TaskPool.h"

namespace ombrelis {

// When the encoded forms are released: at once, or left for the process's end (a program that sorts
// once and ends).
enum class FormRelease { kNow, kAtExit };

// What becomes of the lines whose keys repeat those of the line before them once sorted: kept, or,
// for --unique, dropped where the sorted forms show them side by side, at no cost beside the sort's
// (the first of each key stays). A sort that compares lines leaves them to its caller.
enum class Repeats { kKept, kDropped };

// byteSort orders the encoded forms and moves the lines along them (an algorithm of the bytes' order
// that sorts along, as ombrelis-parallel does; another raises std::invalid_argument once the forms
// are made); where it also sorts by levels and no line holds a NUL (hasNul false), it reads the keys
// where they lie in the lines when it can, or sorts by the keys' forms alone and the whole lines after
// them, which saves making forms that hold the lines. run gives its threads and stack. On return the
// list is in order, ties in their input order. Returns what became of the repeats: kDropped only where
// they were asked dropped and the keys could tell them.
Repeats SortKeyed(TStringList& list, bool hasNul, const LineOrder& order, const SortAlgorithm& byteSort,
                  const SortRun& run, FormRelease release, Repeats repeats = Repeats::kKept);

// The comparison sort alone, on the same threads: the reference the encoded sort must agree with.
void SortKeyedByComparison(TStringList& list, const LineOrder& order, unsigned threads);

// The list put in the order of places: its entry i becomes the line that was at places[i]. Each
// line's handle is copied out and back as bytes: no count of references changes.
void Reorder(TStringList& list, const std::vector<uint32_t>& places, TaskPool& pool);

}  // namespace ombrelis
