/*
 * Assigns, edits and joins lists of shared strings held in one vector. Joining copies the handles
 * of a source that stays in use, but takes over those of an expiring one and leaves it empty.
 */
#include "platform/StringList.h"

#include <algorithm>

#include "platform/Exceptions.h"

namespace ombrelis {

void TStringList::RaiseIndexError(int32_t index) { throw EStringListError(index); }

TStringList& TStringList::operator=(const TStringList& other) {
  // Clear would empty the source as well in a self-assignment, losing every string.
  if (this != &other) {
    Clear();
    strings_ = other.strings_;
  }
  return *this;
}

TStringList& TStringList::operator=(TStringList&& other) {
  if (this != &other) {
    Clear();
    strings_ = std::move(other.strings_);
  }
  return *this;
}

void TStringList::Put(int32_t index, AnsiString s) {
  CheckIndex(index);
  strings_[static_cast<size_t>(index)] = std::move(s);
}

int32_t TStringList::AddEmpty(int32_t count) {
  const int32_t first = Count();
  // With 3 strings, a count of 2 adds indices 3 and 4 and returns 3; zero or less adds nothing.
  if (count > 0) strings_.resize(strings_.size() + static_cast<size_t>(count));
  return first;
}

void TStringList::AddStrings(const TStringList& other) {
  const size_t count = other.strings_.size();
  const size_t needed = strings_.size() + count;
  // Growing ahead keeps indices into other valid when other is this list, and stays geometric
  // so that many small appends to one output list cost linear time.
  if (strings_.capacity() < needed) strings_.reserve(std::max(needed, 2 * strings_.capacity()));
  for (size_t i = 0; i < count; ++i) strings_.push_back(other.strings_[i]);
}

void TStringList::AddStrings(TStringList&& other) {
  // A list moved into itself would be emptied by the final clear, so it is doubled by copying.
  if (&other == this) {
    AddStrings(static_cast<const TStringList&>(other));
    return;
  }
  // Swapping needs equal allocators; otherwise the strings are moved one by one.
  if (strings_.empty() && strings_.get_allocator() == other.strings_.get_allocator()) {
    strings_.swap(other.strings_);
  } else {
    strings_.insert(strings_.end(), std::make_move_iterator(other.strings_.begin()),
                    std::make_move_iterator(other.strings_.end()));
  }
  other.strings_.clear();
}

void TStringList::SetCapacity(int32_t capacity) {
  if (capacity > 0) strings_.reserve(static_cast<size_t>(capacity));
}

}  // namespace ombrelis
