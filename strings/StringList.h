#pragma once
// An ordered, indexable list of shared 8-bit strings. It is never sorted on its own: Add appends at
// the end and duplicates are allowed. Reading, appending and replacing share the strings' characters.

#include <cstdint>
#include <memory_resource>
#include <vector>

#include "strings/AnsiString.h"
#include "system/Exceptions.h"

namespace ombrelis {

class TaskPool;

// An index outside the list, "Indice de liste hors limites (%d)".
class EStringListError : public Exception {
 public:
  explicit EStringListError(int index);
};

// What a list of count strings of the given length needs: the strings and the list's entries.
uint64_t StringListFootprintBytes(int64_t count, int32_t length);

class TStringList {
 public:
  TStringList() = default;
  // A list whose entries live in the given memory, for short-lived lists made by the thousand.
  explicit TStringList(std::pmr::memory_resource* memory) : strings_(memory) {}
  TStringList(const TStringList& other) = default;
  TStringList(TStringList&& other) noexcept = default;
  TStringList& operator=(const TStringList& other);
  TStringList& operator=(TStringList&& other);
  ~TStringList() { Clear(); }

  int32_t Count() const noexcept { return static_cast<int32_t>(strings_.size()); }
  // The string at an index from 0 to Count - 1; any other index raises EStringListError.
  const AnsiString& Get(int32_t index) const {
    CheckIndex(index);
    return strings_[static_cast<size_t>(index)];
  }
  // Replaces the string at an index, with the same range rule as Get.
  void Put(int32_t index, AnsiString s);
  // Appends after the last string and returns its index.
  int32_t Add(AnsiString s) {
    strings_.push_back(std::move(s));
    return Count() - 1;
  }
  // Appends count empty strings in one step and returns the index of the first. Several threads may
  // then Put the strings in these places at the same time, each in places of its own. Given a pool,
  // its threads first fault in the new places' memory side by side: fresh pages cost the system far
  // more to hand out than writing into them costs, too much for one thread on a large list.
  int32_t AddEmpty(int32_t count, TaskPool* pool = nullptr);
  // Appends every string of another list, in its order; its count is taken once, before the first
  // append, so a list can be appended to itself.
  void AddStrings(const TStringList& other);
  // The same for a list about to be discarded: its strings are handed over, not shared, and it is
  // left empty.
  void AddStrings(TStringList&& other);
  // Get for a list about to be cleared or released: hands the string over instead of sharing it and
  // leaves an empty string in its place, which spares the shared counter a round trip through memory.
  AnsiString Take(int32_t index) {
    CheckIndex(index);
    return std::move(strings_[static_cast<size_t>(index)]);
  }
  // The Count() entries themselves, for a sort that reorders them in place by copying the handles'
  // bytes: the entries must end up a permutation of what they were, each handle in exactly one
  // place, so that no reference count needs to change.
  AnsiString* Entries() noexcept { return strings_.data(); }
  const AnsiString* Entries() const noexcept { return strings_.data(); }
  // Releases the strings in one pass (AnsiString::ReleaseAll) and keeps the entries' storage.
  void Clear() noexcept {
    AnsiString::ReleaseAll(strings_.data(), strings_.size());
    strings_.clear();
  }
  // Reserves room for that many entries; meant for a new, empty list about to be filled.
  void SetCapacity(int32_t capacity);

 private:
  void CheckIndex(int32_t index) const {
    if (index < 0 || index >= Count()) [[unlikely]]
      RaiseIndexError(index);
  }
  [[noreturn]] static void RaiseIndexError(int32_t index);

  std::pmr::vector<AnsiString> strings_;
};

}  // namespace ombrelis
