#pragma once
// The C library's collation of the current locale (setlocale's LC_COLLATE), as sort(1) compares
// text: unlike AnsiCompareStr, which is the window's ICU collation of its code page, this one reads
// the bytes in the locale's own character set. The keys of sort(1), its default order of whole
// lines and the bench's entry for that order all compare through it.

#include <string_view>

namespace ombrelis {

// Negative, 0 or positive as a comes before, with or after b: an empty text first, whatever the
// collation says of it; the same bytes equal; else strcoll, which stops at a NUL, on the pieces
// between NULs in turn, the text that runs out of pieces first the smaller. Several threads may
// compare at once.
int CompareCollated(std::string_view a, std::string_view b);

}  // namespace ombrelis
