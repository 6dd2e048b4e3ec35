#include "strings/TextBlocks.h"

#include <algorithm>

namespace ombrelis {

// A clone's resolver runs while the program is being loaded, before ThreadSanitizer's runtime is
// ready, which then crashes in it: that build keeps the default form alone.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define OMBRELIS_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define OMBRELIS_AVX2_CLONES
#endif

namespace text_blocks {
namespace {

using Block = unsigned char __attribute__((vector_size(kBlockBytes)));
using BlockLanes = uint64_t __attribute__((vector_size(kBlockBytes)));

// Calls visit(offset) for each block of a text of at least one block; the last block overlaps the
// one before unless the length is a multiple of the block.
template <typename Visit>
void VisitBlocks(size_t n, Visit visit) {
  for (size_t at = 0; at + kBlockBytes < n; at += kBlockBytes) visit(at);
  visit(n - kBlockBytes);
}

// Whether no byte of the gathered bits has its high bit set.
bool NoHighBit(const Block& bits) {
  const auto lanes = reinterpret_cast<BlockLanes>(bits);
  return ((lanes[0] | lanes[1] | lanes[2] | lanes[3]) & kHighBits) == 0;
}

// The bits set in any byte of a text of at least one block, gathered into bits; inlined, so that it
// takes the instructions of the clone it is in.
[[gnu::always_inline]] inline void GatherBits(std::string_view s, Block& bits) {
  VisitBlocks(s.size(), [&](size_t at) {
    Block block;
    std::memcpy(&block, s.data() + at, sizeof block);
    bits |= block;
  });
}

// Adds the counts of the 8 byte lanes of each word into 64 bits.
uint64_t LaneSum(const BlockLanes& lanes) {
  uint64_t sum = 0;
  for (int k = 0; k < 4; ++k) {
    // Pairs of bytes into 16 bits first, so that no partial sum overflows its lane.
    const uint64_t pairs = (lanes[k] & 0x00FF00FF00FF00FFu) + ((lanes[k] >> 8) & 0x00FF00FF00FF00FFu);
    sum += (pairs * 0x0001000100010001u) >> 48;
  }
  return sum;
}

}  // namespace

OMBRELIS_AVX2_CLONES void CopyLongText(char* to, const char* from, size_t n) {
  VisitBlocks(n, [&](size_t at) {
    Block block;
    std::memcpy(&block, from + at, sizeof block);
    std::memcpy(to + at, &block, sizeof block);
  });
}

// The standard library's count widens every byte's match to 64 bits; here each block's matches add
// up in 8-bit lanes, gathered into the total before any lane can pass 255.
OMBRELIS_AVX2_CLONES size_t CountInLongText(std::string_view s, char byte) {
  constexpr size_t kMostBlocksPerLane = 255;
  const Block wanted = Block{} + static_cast<unsigned char>(byte);
  const size_t blocks = s.size() / kBlockBytes;
  size_t count = 0;
  for (size_t first = 0; first < blocks; first += kMostBlocksPerLane) {
    Block lanes{};
    for (size_t b = first; b < std::min(blocks, first + kMostBlocksPerLane); ++b) {
      Block block;
      std::memcpy(&block, s.data() + b * kBlockBytes, sizeof block);
      lanes -= reinterpret_cast<Block>(block == wanted);  // each match is all ones, -1
    }
    count += LaneSum(reinterpret_cast<BlockLanes>(lanes));
  }
  for (size_t at = blocks * kBlockBytes; at < s.size(); ++at) count += s[at] == byte;
  return count;
}

OMBRELIS_AVX2_CLONES bool IsLongTextAscii(std::string_view s) {
  Block bits{};
  GatherBits(s, bits);
  return NoHighBit(bits);
}

OMBRELIS_AVX2_CLONES bool AreLongTextsAscii(std::string_view s1, std::string_view s2) {
  Block bits{};
  GatherBits(s1, bits);
  GatherBits(s2, bits);
  return NoHighBit(bits);
}

}  // namespace text_blocks

}  // namespace ombrelis
