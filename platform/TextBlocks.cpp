#include "TextBlocks.h"

#if defined(__x86_64__)
#define OMBRELIS_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define OMBRELIS_AVX2_CLONES
#endif

namespace text_blocks {
namespace {

using Block = unsigned char __attribute__((vector_size(kBlockBytes)));

// Calls visit(offset) for each block of a text of at least one block; the last block overlaps the
// one before unless the length is a multiple of the block.
template <typename Visit>
void VisitBlocks(size_t n, Visit visit) {
  for (size_t at = 0; at + kBlockBytes < n; at += kBlockBytes) visit(at);
  visit(n - kBlockBytes);
}

void GatherBits(Block& bits, std::string_view s) {
  VisitBlocks(s.size(), [&](size_t at) {
    Block block;
    std::memcpy(&block, s.data() + at, sizeof block);
    bits |= block;
  });
}

}  // namespace

OMBRELIS_AVX2_CLONES void CopyLongText(char* to, const char* from, size_t n) {
  VisitBlocks(n, [&](size_t at) {
    Block block;
    std::memcpy(&block, from + at, sizeof block);
    std::memcpy(to + at, &block, sizeof block);
  });
}

OMBRELIS_AVX2_CLONES bool AreLongTextsAscii(std::string_view first, std::string_view second) {
  Block bits{};
  GatherBits(bits, first);
  if (!second.empty()) GatherBits(bits, second);
  return (FoldedBits(bits) & kHighBits) == 0;
}

}  // namespace text_blocks
