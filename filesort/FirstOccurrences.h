#pragma once
// Which of a run of entries are the first of their key, found without sorting them: --unique with
// keys that repeat keeps only those, and sorting what is left costs far less than sorting everything.
// The entries are hashed side by side, then met in a table of their keys that the threads share
// without a lock, where each key keeps its earliest entry and a copy of its bytes, which the entries
// after it compare with: the answer never depends on the threads.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/TaskPool.h"

namespace ombrelis {

// What FirstOccurrences asks of the entries: hash(i), entry i's key's hash (entries of the same key
// hash alike), asked once for each entry before key is (so that it may find the key for key too); and
// key(i, scratch), entry i's key as its bytes compare (two entries have the same key when these bytes
// are the same), made in scratch where it must be made, else where it lies.
struct HashedKeys {
  std::function<uint64_t(size_t)> hash;
  std::function<std::string_view(size_t, std::string& scratch)> key;
};

// Of count entries in order: 1 for each entry whose key no entry before it has, 0 for the others. Or
// nothing, where the hashes tell that more than one entry in kMostDistinctShare has a key of its own:
// so few then repeat that sorting them all costs less.
constexpr size_t kMostDistinctShare = 4;
std::optional<std::vector<char>> FirstOccurrences(size_t count, const HashedKeys& keys, TaskPool& pool);

}  // namespace ombrelis
