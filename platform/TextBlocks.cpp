#include "TextBlocks.h"

#if defined(__x86_64__)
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

bool IsZero(const Block& block) {
  const auto lanes = reinterpret_cast<BlockLanes>(block);
  return (lanes[0] | lanes[1] | lanes[2] | lanes[3]) == 0;
}

}  // namespace

OMBRELIS_AVX2_CLONES void CopyLongText(char* to, const char* from, size_t n) {
  VisitBlocks(n, [&](size_t at) {
    Block block;
    std::memcpy(&block, from + at, sizeof block);
    std::memcpy(to + at, &block, sizeof block);
  });
}

OMBRELIS_AVX2_CLONES bool IsLongTextAscii(std::string_view s) {
  Block bits{};
  VisitBlocks(s.size(), [&](size_t at) {
    Block block;
    std::memcpy(&block, s.data() + at, sizeof block);
    bits |= block;
  });
  return NoHighBit(bits);
}

OMBRELIS_AVX2_CLONES TextPair ExamineLongTextsOfOneLength(std::string_view s1, std::string_view s2) {
  Block bits{};
  Block differences{};
  VisitBlocks(s1.size(), [&](size_t at) {
    Block block1;
    Block block2;
    std::memcpy(&block1, s1.data() + at, sizeof block1);
    std::memcpy(&block2, s2.data() + at, sizeof block2);
    bits |= block1 | block2;
    differences |= block1 ^ block2;
  });
  return {IsZero(differences), NoHighBit(bits)};
}

}  // namespace text_blocks
