#pragma once
// Byte work on the short texts that every comparison of a sort handles: copying a text, and
// looking at two texts before they are collated, for bytes that need decoding and for being
// identical. A text shorter than a block is done inline as a head and a tail that overlap, with no
// call and no loop; a longer one in blocks of 32 bytes, with AVX2 where the processor has it. Both
// operations walk a text in the same pieces, so a text looked at right after being copied is read
// back in exactly the pieces just written.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

// What can be told of two texts at a glance, before collating them.
struct TextPair {
  bool identical;  // the same bytes
  bool ascii;      // no byte of 0x80 or above in either
};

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
  VisitShortPieces(s.size(), [&](auto word, size_t at) {
    bits |= FoldedBits(LoadPiece<decltype(word)>(s.data() + at));
  });
  return bits;
}

inline TextPair ExamineShortTextsOfOneLength(std::string_view s1, std::string_view s2) {
  uint64_t bits = 0;
  uint64_t differences = 0;
  VisitShortPieces(s1.size(), [&](auto word, size_t at) {
    const auto word1 = LoadPiece<decltype(word)>(s1.data() + at);
    const auto word2 = LoadPiece<decltype(word)>(s2.data() + at);
    bits |= FoldedBits(word1 | word2);
    differences |= FoldedBits(word1 ^ word2);
  });
  return {differences == 0, (bits & kHighBits) == 0};
}

void CopyLongText(char* to, const char* from, size_t n);
bool IsLongTextAscii(std::string_view s);
TextPair ExamineLongTextsOfOneLength(std::string_view s1, std::string_view s2);

inline bool IsTextAscii(std::string_view s) {
  return s.size() >= kBlockBytes ? IsLongTextAscii(s) : (ShortTextBits(s) & kHighBits) == 0;
}

}  // namespace text_blocks

// Copies n bytes between buffers that do not overlap.
inline void CopyText(char* to, const char* from, size_t n) {
  using namespace text_blocks;
  if (n >= kBlockBytes) return CopyLongText(to, from, n);
  VisitShortPieces(n, [&](auto word, size_t at) {
    word = LoadPiece<decltype(word)>(from + at);
    std::memcpy(to + at, &word, sizeof word);
  });
}

inline TextPair ExamineTexts(std::string_view s1, std::string_view s2) {
  using namespace text_blocks;
  if (s1.size() != s2.size()) return {false, IsTextAscii(s1) && IsTextAscii(s2)};
  return s1.size() >= kBlockBytes ? ExamineLongTextsOfOneLength(s1, s2) : ExamineShortTextsOfOneLength(s1, s2);
}
