#pragma once
// Byte work on the short texts that every comparison of a sort handles: copying a text, and
// looking through a text for bytes that need decoding before it is collated. A text shorter than
// a block is done inline as a head and a tail that overlap, with no call and no loop; a longer one in blocks
// of 32 bytes, with AVX2 where the processor has it. Both operations walk a text in the same pieces, so a
// text looked at right after being copied is read back in exactly the pieces just written.
// Counting a byte through a large buffer (the lines of a read) takes the same blocks.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace ombrelis {

namespace text_blocks {

constexpr size_t kBlockBytes = 32;
using HalfBlock = unsigned char __attribute__((vector_size(kBlockBytes / 2)));
using HalfBlockLanes = uint64_t __attribute__((vector_size(kBlockBytes / 2)));

// Calls visit(word, offset) for each piece of a text of fewer than kBlockBytes bytes; word is a
// value of the piece's type, whose size is the piece's.
template <typename Visit>
inline void VisitShortPieces(size_t n, Visit visit) {
  if (n >= sizeof(HalfBlock)) {
    visit(HalfBlock{}, 0);
    visit(HalfBlock{}, n - sizeof(HalfBlock));
  } else if (n >= sizeof(uint64_t)) {
    visit(uint64_t{}, 0);
    visit(uint64_t{}, n - sizeof(uint64_t));
  } else if (n >= sizeof(uint32_t)) {
    visit(uint32_t{}, 0);
    visit(uint32_t{}, n - sizeof(uint32_t));
  } else if (n > 0) {
    visit(uint8_t{}, 0);
    visit(uint8_t{}, n / 2);
    visit(uint8_t{}, n - 1);
  }
}

// The bits set in any byte of a piece, folded into 64 bits.
template <typename Word>
inline uint64_t FoldedBits(Word word) {
  if constexpr (std::is_integral_v<Word>) {
    return word;
  } else {
    const auto lanes = reinterpret_cast<HalfBlockLanes>(word);
    return lanes[0] | lanes[1];
  }
}

template <typename Word>
inline Word LoadPiece(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

constexpr uint64_t kHighBits = 0x8080808080808080u;

inline uint64_t ShortTextBits(std::string_view s) {
  uint64_t bits = 0;
  VisitShortPieces(
      s.size(), [&](auto word, size_t at) { bits |= FoldedBits(LoadPiece<decltype(word)>(s.data() + at)); });
  return bits;
}

void CopyLongText(char* to, const char* from, size_t n);
size_t CountInLongText(std::string_view s, char byte);
bool IsLongTextAscii(std::string_view s);
bool AreLongTextsAscii(std::string_view s1, std::string_view s2);

}  // namespace text_blocks

// Whether no byte of the text is 0x80 or above.
inline bool IsTextAscii(std::string_view s) {
  using namespace text_blocks;
  return s.size() >= kBlockBytes ? IsLongTextAscii(s) : (ShortTextBits(s) & kHighBits) == 0;
}

// Whether no byte of either text is 0x80 or above; two long texts take a single call.
inline bool AreTextsAscii(std::string_view s1, std::string_view s2) {
  using namespace text_blocks;
  if (s1.size() >= kBlockBytes && s2.size() >= kBlockBytes) return AreLongTextsAscii(s1, s2);
  return IsTextAscii(s1) && IsTextAscii(s2);
}

// How many bytes of the text are the given byte.
inline size_t CountByte(std::string_view s, char byte) {
  using namespace text_blocks;
  if (s.size() >= kBlockBytes) return CountInLongText(s, byte);
  size_t count = 0;
  for (const char c : s) count += c == byte;
  return count;
}

// Copies n bytes between buffers that do not overlap.
inline void CopyText(char* to, const char* from, size_t n) {
  using namespace text_blocks;
  if (n >= kBlockBytes) return CopyLongText(to, from, n);
  VisitShortPieces(n, [&](auto word, size_t at) {
    word = LoadPiece<decltype(word)>(from + at);
    std::memcpy(to + at, &word, sizeof word);
  });
}

}  // namespace ombrelis
