#pragma once
// The runtime library's text helpers, with the rules the window's fields and messages rely on.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ombrelis {

// The integer that a text denotes, or defaultValue when it is none. Accepted: leading spaces, then
// either an optional sign and decimal digits within the signed 32-bit range, or a hexadecimal number
// introduced by "$", "x", "X", "0x" or "0X" whose value fits in 32 bits (taken as a bit pattern);
// nothing may follow.
int32_t StrToIntDef(std::string_view text, int32_t defaultValue);

// A format with "%d" (decimal, minus sign when negative) and "%%" filled from the arguments in order.
std::string Format(std::string_view format, std::initializer_list<int32_t> arguments);

// a to z become A to Z; every other character is left as it is.
inline char UpCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The product in 32-bit arithmetic, wrapping as the result lines report it.
inline int32_t WrappingProduct(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

inline std::string IntToStr(int64_t value) { return std::to_string(value); }

// The length of the well-formed UTF-8 character that text starts with, or 0 when it starts with
// none: a stray continuation byte, a truncated or overlong sequence, a surrogate or a code point
// beyond U+10FFFF.
size_t Utf8CharacterLength(std::string_view text);

// Whether the C library's current locale (its LC_CTYPE) reads text as UTF-8.
bool LocaleReadsUtf8();

// A text from outside (an argument, a file name) as a message quotes it: between « and », with
// control characters and bytes that are not UTF-8 written as escapes ("\n", "\x1b", "\xe9"), so
// that the message stays one line of valid UTF-8.
std::string Quoted(std::string_view text);

}  // namespace ombrelis
