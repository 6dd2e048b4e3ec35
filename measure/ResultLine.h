#pragma once
// The line that reports one timed sort, as the window shows it and the command-line tool prints it.

#include <cstdint>
#include <string>
#include <string_view>

namespace ombrelis {

// The result format of the routine named label:
// "%d x %d caractères = %d triés par <label> en %d ms (Hors affichage du résultat)".
std::string ResultFormat(std::string_view label);

// The result line from a result format: count, length, their product in wrapping 32-bit arithmetic
// and the elapsed milliseconds, in that order.
std::string ResultLine(std::string_view resultFormat, int32_t count, int32_t length, int32_t milliseconds);

}  // namespace ombrelis
