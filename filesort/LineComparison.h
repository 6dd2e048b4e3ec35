#pragma once
// What orders the lines of one sort, in every stage alike: the sort in memory, the runs, the merge,
// --unique and the order check all ask the same comparison, built once from the sort's settings.
// Two kinds exist: the window's orderings of the whole line or of its first characters (a SortKey,
// sorted in memory by the settings' algorithm), and sort(1)'s keys (a LineOrder, sorted by its
// encoded keys where they exist, else by a parallel stable comparison sort).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "filesort/FileSort.h"
#include "strings/StringList.h"

namespace ombrelis {

class LineComparison {
 public:
  virtual ~LineComparison() = default;
  // Negative when a comes first, 0 when the order leaves them to their input order, positive when b
  // comes first.
  virtual int Compare(std::string_view a, std::string_view b) const = 0;
  // Whether the order has byte forms: two lines' forms (FormOf) compare as bytes exactly as Compare
  // compares the lines, ties included.
  virtual bool HasForms() const = 0;
  // Where HasForms holds, line's form in place of what out held.
  virtual void FormOf(std::string_view line, std::string& out) const = 0;
  // Whether b repeats a's key, so that --unique drops it.
  virtual bool Repeats(std::string_view a, std::string_view b) const = 0;
  // Sorts a list in memory; ties keep their input order where the settings ask for it. longest and
  // hasNul tell what the list holds: its longest line, and whether any line holds a NUL. last tells
  // that no other sort follows in this process, which may then leave what it made to the process's
  // end, where the settings allow it. Returns whether it has already dropped the lines that repeat
  // the key before them, which --unique otherwise leaves to the caller.
  virtual bool Sort(TStringList& list, int32_t longest, bool hasNul, bool last) const = 0;
};

// The comparison that the settings describe: their keyed order when they have one, else their key
// and algorithm.
std::unique_ptr<LineComparison> ComparisonFor(const LineSortSettings& settings);

}  // namespace ombrelis
