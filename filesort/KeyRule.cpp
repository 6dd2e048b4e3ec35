/*
 * Compares two lines by the part of each that decides, under the key's ordering.
 */
#include "filesort/KeyRule.h"

#include <utility>

#include "strings/AnsiCompare.h"
#include "strings/SystemCollation.h"

namespace ombrelis {

int CompareLines(const SortKey& key, std::string_view a, std::string_view b) {
  // Swapping the views, which are this call's own copies, reverses all three comparisons below
  // with no result to negate.
  if (!key.Ascending()) std::swap(a, b);
  const std::string_view keyA = key.Decisive(a);
  const std::string_view keyB = key.Decisive(b);
  if (key.ordering == Ordering::Collation) return AnsiCompareStr(keyA, keyB);
  if (key.ordering == Ordering::SystemCollation) return CompareCollated(keyA, keyB);
  return keyA.compare(keyB);  // unsigned bytes, then the shorter first
}

}  // namespace ombrelis
