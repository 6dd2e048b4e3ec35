#pragma once
// Comparison of 8-bit strings in the user's locale collation, case-sensitively: the
// collation's tertiary strength tells "a" from "A" and "e" from "é", and its order is consistent
// (a string equals itself, and the order is transitive), which sorts that scan without bound tests
// rely on.

#include <cstdint>
#include <string>
#include <string_view>

namespace ombrelis {

// -1 when s1 comes first, 0 when the two are equal in the collation, +1 when s2 comes first. The
// collation is opened once per process, on first use, for UserCollationLocale(). The C and POSIX
// locales, an unset environment and a collation that cannot be opened give byte order (unsigned
// bytes, then the shorter string first).
int32_t AnsiCompareStr(std::string_view s1, std::string_view s2);

// The user's collation locale: the first non-empty of LC_ALL, LC_COLLATE and LANG, as in
// "fr_FR.UTF-8"; empty when none is set.
std::string UserCollationLocale();

// How the compared bytes are read as text.
enum class TextEncoding {
  Windows1252,  // the window's code page, whatever the locale; the default
  // The character set of the collation locale: UTF-8 in a UTF-8 locale, where a byte that is not part
  // of a well-formed character stands for a private character of its own (U+F0000 plus the byte),
  // which sorts after every letter; in an 8-bit locale, its 8-bit character set.
  Locale,
};

// Reads the texts of every later comparison in that encoding; not to be called while a comparison
// runs.
void SetTextEncoding(TextEncoding encoding);

// Makes the collation of the comparisons to come now: its first use otherwise loads the collation
// library and opens the locale's rules, which a timed sort should not pay for.
void PrepareCollation();

// Replaces the process-wide collation by the one of the named locale, with the same rules as the
// environment's names ("C", "POSIX", "C.UTF-8" or "" for byte order). For tests that need a locale
// that does not depend on the machine; not to be called while a comparison runs.
void SetCollationLocale(std::string_view localeName);

}  // namespace ombrelis
