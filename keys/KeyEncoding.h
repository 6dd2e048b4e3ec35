#pragma once
// Order-preserving byte forms of keys. Each form is prefix-free (no form begins another), so that
// forms laid end to end compare key by key, and a form with every byte complemented sorts in the
// reverse order.

#include <bit>
#include <limits>
#include <string>
#include <string_view>

#include "keys/Orderings.h"

namespace ombrelis {

// Bytes in byte order: each NUL written as NUL 1, and NUL NUL at the end.
void AppendTextForm(std::string_view bytes, std::string& out);
// A decimal number by value: its sign, then for its magnitude the count of its integer digits, the
// digits and the fraction's digits two to a byte, and a mark at the end; a negative number's
// magnitude is complemented. Most integers of up to six digits take one word of eight bytes.
void AppendDecimalForm(const DecimalNumber& number, std::string& out);
// The suffix's order first, then the number.
void AppendSizeForm(int order, const DecimalNumber& number, std::string& out);
// What is no number, then NaNs by their bits, then numbers by value; only where long double is a
// little-endian IEEE-style type, whose bits order as sign and magnitude.
constexpr bool kGeneralNumberFormExists =
    std::numeric_limits<long double>::is_iec559 && std::endian::native == std::endian::little;
void AppendGeneralNumberForm(const GeneralNumber& number, std::string& out);
// A version: its rank, then its runs without the file suffix, then what its whole runs say after
// them; each run of non-digits as its bytes' weights and a mark, each number by value (none reads
// as 0), and a mark at the end.
void AppendVersionForm(std::string_view version, std::string& out);
void AppendComplemented(std::string& out, size_t from);

}  // namespace ombrelis
