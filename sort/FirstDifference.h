#pragma once
// Where two runs of characters first differ, found with memcmp, which compares many bytes per cycle:
// the sorts that go through strings a few characters at a time use it to skip at once the prefix a
// whole group of strings shares.

#include <cstddef>
#include <cstring>

namespace ombrelis {

// The first index below n at which a and b differ, or n when they agree on all n bytes.
inline size_t FirstDifference(const char* a, const char* b, size_t n) {
  // Most calls find the runs equal with one call; the others look for the place a block at a time.
  if (n == 0 || std::memcmp(a, b, n) == 0) return n;
  constexpr size_t kBlock = 64;
  size_t i = 0;
  while (i + kBlock < n && std::memcmp(a + i, b + i, kBlock) == 0) i += kBlock;
  while (a[i] == b[i]) ++i;
  return i;
}

}  // namespace ombrelis
