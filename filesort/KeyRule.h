#pragma once
// How two lines compare in a sort of lines by a key: by the unsigned bytes of the part of each that
// the key's ordering looks at, a part that ends first coming first (so that lines the character codes
// tie, one having only NULs beyond the other's end, come in byte order), or by the locale's
// collation of those parts; descending swaps the two sides.

#include <string_view>

#include "sort/SortKey.h"

namespace ombrelis {

// Negative when a comes first, 0 when their keys are equal, positive when b comes first.
int CompareLines(const SortKey& key, std::string_view a, std::string_view b);

}  // namespace ombrelis
