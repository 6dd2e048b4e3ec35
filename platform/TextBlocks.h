#pragma once
// Byte work on the short texts that every comparison of a sort handles: copying a text, and
// telling whether two texts are pure ASCII. A text shorter than a block is done inline as a head
// and a tail that overlap, with no call and no loop; a longer one in blocks of 32 bytes, with AVX2
// where the processor has it. Both operations walk a text in the same pieces, so a text checked
// right after being copied is read back in exactly the pieces just written.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace text_blocks {

constexpr size_t kBlockBytes = 32;
using HalfBlock = unsigned char __attribute__((vector_size(kBlockBytes / 2)));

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
inline uint64_t FoldedBits(const Word& word) {
  uint64_t parts[(sizeof word + 7) / 8] = {};
  std::memcpy(parts, &word, sizeof word);
  uint64_t bits = 0;
  for (uint64_t part : parts) bits |= part;
  return bits;
}

inline uint64_t ShortTextBits(std::string_view s) {
  uint64_t bits = 0;
  VisitShortPieces(s.size(), [&](auto word, size_t at) {
    std::memcpy(&word, s.data() + at, sizeof word);
    bits |= FoldedBits(word);
  });
  return bits;
}

constexpr uint64_t kHighBits = 0x8080808080808080u;

void CopyLongText(char* to, const char* from, size_t n);
// Whether no byte of first, nor of second unless it is empty, is 0x80 or above; each of them
// holds at least a block.
bool AreLongTextsAscii(std::string_view first, std::string_view second);

}  // namespace text_blocks

// Copies n bytes between buffers that do not overlap.
inline void CopyText(char* to, const char* from, size_t n) {
  if (n >= text_blocks::kBlockBytes) return text_blocks::CopyLongText(to, from, n);
  text_blocks::VisitShortPieces(n, [&](auto word, size_t at) {
    std::memcpy(&word, from + at, sizeof word);
    std::memcpy(to + at, &word, sizeof word);
  });
}

// Whether no byte of either text is 0x80 or above.
inline bool AreBothAscii(std::string_view s1, std::string_view s2) {
  using namespace text_blocks;
  const bool long1 = s1.size() >= kBlockBytes;
  const bool long2 = s2.size() >= kBlockBytes;
  if (long1 && long2) return AreLongTextsAscii(s1, s2);
  const uint64_t shortBits = (long1 ? 0 : ShortTextBits(s1)) | (long2 ? 0 : ShortTextBits(s2));
  if ((shortBits & kHighBits) != 0) return false;
  return !(long1 || long2) || AreLongTextsAscii(long1 ? s1 : s2, {});
}
