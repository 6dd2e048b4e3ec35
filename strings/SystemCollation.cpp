#include "strings/SystemCollation.h"

#include <cstring>
#include <string>

namespace ombrelis {

// The copies that end the texts with a NUL are kept from one call to the next of each thread: a sort
// calls this millions of times, and the memory's allocator would cost it as much as strcoll.
int CompareCollated(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return a.empty() ? (b.empty() ? 0 : -1) : 1;
  if (a == b) return 0;
  thread_local std::string copyA;
  thread_local std::string copyB;
  copyA.assign(a);
  copyB.assign(b);
  const char* pieceA = copyA.c_str();
  const char* pieceB = copyB.c_str();
  size_t leftA = copyA.size() + 1;
  size_t leftB = copyB.size() + 1;
  for (;;) {
    if (const int order = std::strcoll(pieceA, pieceB); order != 0) return order;
    const size_t sizeA = std::strlen(pieceA) + 1;
    const size_t sizeB = std::strlen(pieceB) + 1;
    pieceA += sizeA;
    pieceB += sizeB;
    leftA -= sizeA;
    leftB -= sizeB;
    if (leftA == 0) return leftB == 0 ? 0 : -1;
    if (leftB == 0) return 1;
  }
}

}  // namespace ombrelis
