#pragma once
// An ordered, indexable list of shared 8-bit strings. It is never sorted on its own: Add appends at
// the end and duplicates are allowed. Reading, appending and replacing share the strings' characters.

#include <cstdint>
#include <vector>

#include "AnsiString.h"

class TStringList {
 public:
  int32_t Count() const noexcept { return static_cast<int32_t>(strings_.size()); }
  // The string at an index from 0 to Count - 1; any other index raises EStringListError.
  const AnsiString& Get(int32_t index) const;
  // Replaces the string at an index, with the same range rule as Get.
  void Put(int32_t index, AnsiString s);
  // Appends after the last string and returns its index.
  int32_t Add(AnsiString s) {
    strings_.push_back(std::move(s));
    return Count() - 1;
  }
  // Appends every string of another list, in its order; its count is taken once, before the first
  // append, so a list can be appended to itself.
  void AddStrings(const TStringList& other);
  void Clear() noexcept { strings_.clear(); }
  // Reserves room for that many entries; meant for a new, empty list about to be filled.
  void SetCapacity(int32_t capacity);

 private:
  void CheckIndex(int32_t index) const;

  std::vector<AnsiString> strings_;
};
