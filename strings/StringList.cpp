#include "strings/StringList.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "strings/SysUtils.h"
#include "system/TaskPool.h"

namespace ombrelis {

EStringListError::EStringListError(int index)
    : Exception(Format("Indice de liste hors limites (%d)", {index})) {}

uint64_t StringListFootprintBytes(int64_t count, int32_t length) {
  if (count <= 0) return 0;
  const uint64_t entries = static_cast<uint64_t>(count) * sizeof(AnsiString);
  return static_cast<uint64_t>(count) * AnsiString::FootprintBytes(length) + entries;
}

void TStringList::RaiseIndexError(int32_t index) { throw EStringListError(index); }

TStringList& TStringList::operator=(const TStringList& other) {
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

namespace {

// Faults in the pages of [from, from + bytes) on the pool's threads, a slice each; what the system
// does not fault in this way faults in when it is written.
void FaultIn(void* from, size_t bytes, TaskPool& pool) {
  constexpr size_t kSliceBytes = size_t{4} << 20;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = (reinterpret_cast<uintptr_t>(from) + page - 1) / page * page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(from) + bytes) / page * page;
  if (end <= start) return;
  pool.ParallelFor((end - start + kSliceBytes - 1) / kSliceBytes, [&](size_t k) {
    const uintptr_t at = start + k * kSliceBytes;
    madvise(reinterpret_cast<void*>(at), std::min<uintptr_t>(kSliceBytes, end - at), MADV_POPULATE_WRITE);
  });
}

}  // namespace

int32_t TStringList::AddEmpty(int32_t count, TaskPool* pool) {
  const int32_t first = Count();
  if (count <= 0) return first;
  const size_t needed = strings_.size() + static_cast<size_t>(count);
  // Geometric growth, so that many small additions to one list cost linear time.
  if (strings_.capacity() < needed) strings_.reserve(std::max(needed, 2 * strings_.capacity()));
  if (pool)
    FaultIn(strings_.data() + strings_.size(), static_cast<size_t>(count) * sizeof(AnsiString), *pool);
  strings_.resize(needed);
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
  if (&other == this) {
    AddStrings(static_cast<const TStringList&>(other));
    return;
  }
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
