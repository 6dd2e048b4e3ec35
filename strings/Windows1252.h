#pragma once
// The code page of the programs' 8-bit strings and texts. It differs from Latin-1 only in the codes
// 0x80 to 0x9F; the five it leaves unassigned keep their own value, as Windows maps them.

#include <cstdint>

namespace ombrelis {

inline char32_t Windows1252CodePoint(char c) {
  static constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                         0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  const auto code = static_cast<unsigned char>(c);
  return (code >= 0x80 && code < 0xA0) ? kHigh[code - 0x80] : code;
}

}  // namespace ombrelis
