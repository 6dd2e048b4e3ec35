#include "data/Random.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>

#if defined(__SSE2__) && !defined(OMBRELIS_PORTABLE_GENERATOR)
#include <emmintrin.h>
#endif

namespace ombrelis {

namespace {

constexpr int kLanes = 4;
constexpr int kBlockSlices = kRandomBlockSlices;

}  // namespace

// Lemire's method for one range: a slice is rejected when the low half of its product with the
// range lies below the threshold, and gives the product's high half otherwise.
struct TLemireReduction {
  TLemireReduction(uint32_t range, char base)
      : range(range), threshold((0x10000u - range) % range), base(base) {}
  uint32_t range;
  uint32_t threshold;
  char base;
};

namespace {

uint32_t Product(uint32_t slice, const TLemireReduction& reduction) { return slice * reduction.range; }
bool Accepted(uint32_t product, const TLemireReduction& reduction) {
  return (product & 0xFFFFu) >= reduction.threshold;
}
char Code(uint32_t product, const TLemireReduction& reduction) {
  return static_cast<char>(reduction.base + static_cast<char>(product >> 16));
}

// The lanes advance two to a vector of GCC's vector extensions, which the compiler maps onto whatever
// vector unit the target has, or onto plain registers where it has none.
using Word = uint64_t __attribute__((vector_size(16)));
using SliceVector = uint16_t __attribute__((vector_size(16)));
using MaskVector = int16_t __attribute__((vector_size(16)));
using CodeVector = uint8_t __attribute__((vector_size(16)));
constexpr int kLanesPerWord = 2;
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// The eight slices of an output, each lane's from its low bits up.
SliceVector SlicesOf(Word output) {
  const auto slices = reinterpret_cast<SliceVector>(output);
  if constexpr (kLittleEndian) {
    return slices;
  } else {
    return __builtin_shufflevector(slices, slices, 3, 2, 1, 0, 7, 6, 5, 4);
  }
}

#if defined(__SSE2__) && !defined(OMBRELIS_PORTABLE_GENERATOR)

// SSE2 has one instruction each for two steps that the vector extensions spell out in several: the
// high halves of 16-bit products, and the mask of a comparison's results.
CodeVector Draws(SliceVector first, SliceVector second, SliceVector ranges) {
  const auto r = reinterpret_cast<__m128i>(ranges);
  return reinterpret_cast<CodeVector>(
      _mm_packus_epi16(_mm_mulhi_epu16(reinterpret_cast<__m128i>(first), r),
                       _mm_mulhi_epu16(reinterpret_cast<__m128i>(second), r)));
}

bool Any(MaskVector mask) { return _mm_movemask_epi8(reinterpret_cast<__m128i>(mask)) != 0; }

#else

// The draws of sixteen slices, the high halves of their products with a range of at most 256, in
// 16-bit arithmetic, which every vector unit multiplies: with slice = 256 h + l, the number
// h range + (l range >> 8) passes no 65535, and its high byte is the product's high half.
CodeVector Draws(SliceVector first, SliceVector second, SliceVector ranges) {
  const auto scaled = [ranges](SliceVector slices) {
    return reinterpret_cast<CodeVector>((slices >> 8) * ranges + (((slices & 0xFF) * ranges) >> 8));
  };
  if constexpr (kLittleEndian) {
    return __builtin_shufflevector(scaled(first), scaled(second), 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23,
                                   25, 27, 29, 31);
  } else {
    return __builtin_shufflevector(scaled(first), scaled(second), 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22,
                                   24, 26, 28, 30);
  }
}

bool Any(MaskVector mask) {
  uint64_t halves[2];
  std::memcpy(halves, &mask, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

#endif

// One step's sixteen slices, in order.
struct TBlock {
  SliceVector first;
  SliceVector second;
};

// Sixteen draws stored at out; false, with nothing stored, when the method rejects any slice. The low
// halves are compared as signed numbers shifted by 2^15, which every vector unit compares.
bool ReduceBlock(const TBlock& block, const TLemireReduction& reduction, char* out) {
  const SliceVector ranges = SliceVector{} + static_cast<uint16_t>(reduction.range);
  const auto shifted = [](SliceVector v) { return reinterpret_cast<MaskVector>(v ^ 0x8000); };
  const MaskVector threshold = shifted(SliceVector{} + static_cast<uint16_t>(reduction.threshold));
  if (Any((shifted(block.first * ranges) < threshold) | (shifted(block.second * ranges) < threshold)))
    return false;
  const CodeVector codes = Draws(block.first, block.second, ranges) + static_cast<uint8_t>(reduction.base);
  std::memcpy(out, &codes, sizeof codes);
  return true;
}

template <typename W>
W Rotl(W x, int k) {
  return (x << k) | (x >> (64 - k));
}

// x * 5 and x * 9 as shifts and adds, which vector units have for 64-bit words where many have no
// multiply.
Word StarStar(Word x) {
  const Word times5 = (x << 2) + x;
  const Word rotated = Rotl(times5, 7);
  return (rotated << 3) + rotated;
}

// One step of xoshiro256**, on one lane's state or on two lanes' at once.
template <typename W>
void Step(W (&s)[4]) {
  const W t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 45);
}

// Moves a state 2^128 steps on: the sum of the states after the steps whose bits the jump
// polynomial sets.
void Jump(uint64_t (&s)[4]) {
  static constexpr uint64_t kJump[] = {0x180ec6d33cfd0aba, 0xd5a61266f0c9392c, 0xa9582618e03fc9aa,
                                       0x39abdc4529b1661c};
  uint64_t sum[4] = {};
  for (uint64_t word : kJump) {
    for (int bit = 0; bit < 64; ++bit) {
      if (word >> bit & 1) {
        for (int k = 0; k < 4; ++k) sum[k] ^= s[k];
      }
      Step(s);
    }
  }
  std::memcpy(s, sum, sizeof s);
}

// The four lanes' states: words[w][k] holds word k of lanes 2w and 2w + 1.
struct TLanes {
  Word words[kLanes / kLanesPerWord][4];

  // The outputs of the current states as one block, then one step on.
  TBlock Advance() {
    const TBlock block{SlicesOf(StarStar(words[0][1])), SlicesOf(StarStar(words[1][1]))};
    Step(words[0]);
    Step(words[1]);
    return block;
  }
};

static_assert(sizeof(TLanes) == sizeof(uint64_t) * 16);

// Word by word, so that the words of a copy stay in registers.
TLanes LoadLanes(const uint64_t (&stored)[16]) {
  TLanes lanes;
  for (int w = 0; w < 2; ++w) {
    for (int k = 0; k < 4; ++k) std::memcpy(&lanes.words[w][k], stored + 8 * w + 2 * k, sizeof(Word));
  }
  return lanes;
}

void StoreLanes(const TLanes& lanes, uint64_t (&stored)[16]) {
  for (int w = 0; w < 2; ++w) {
    for (int k = 0; k < 4; ++k) std::memcpy(stored + 8 * w + 2 * k, &lanes.words[w][k], sizeof(Word));
  }
}

void StoreBlock(const TBlock& block, uint16_t (&slices)[kBlockSlices]) {
  std::memcpy(slices, &block.first, sizeof block.first);
  std::memcpy(slices + 8, &block.second, sizeof block.second);
}

TBlock LoadBlock(const uint16_t (&slices)[kBlockSlices]) {
  TBlock block;
  std::memcpy(&block.first, slices, sizeof block.first);
  std::memcpy(&block.second, slices + 8, sizeof block.second);
  return block;
}

TRandomGenerator generator;

}  // namespace

void TRandomGenerator::Seed(uint64_t seed) noexcept {
  uint64_t lanes[kLanes][4];
  for (uint64_t& word : lanes[0]) {
    seed += 0x9E3779B97F4A7C15ull;
    uint64_t z = seed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    word = z ^ (z >> 31);
  }
  for (int lane = 1; lane < kLanes; ++lane) {
    std::memcpy(lanes[lane], lanes[lane - 1], sizeof lanes[lane]);
    Jump(lanes[lane]);
  }
  TLanes vectors;
  for (int lane = 0; lane < kLanes; ++lane) {
    for (int k = 0; k < 4; ++k) vectors.words[lane / kLanesPerWord][k][lane % kLanesPerWord] = lanes[lane][k];
  }
  StoreLanes(vectors, lanes_);
  nextSlice_ = kBlockSlices;
}

void TRandomGenerator::Refill() noexcept {
  TLanes lanes = LoadLanes(lanes_);
  StoreBlock(lanes.Advance(), block_);
  StoreLanes(lanes, lanes_);
  nextSlice_ = 0;
}

uint32_t TRandomGenerator::BelowSmall(uint32_t range) noexcept {
  const uint32_t firstProduct = NextSlice() * range;
  if ((firstProduct & 0xFFFFu) >= range) return firstProduct >> 16;
  const TLemireReduction reduction(range, 0);
  uint32_t product = firstProduct;
  while (!Accepted(product, reduction)) product = Product(NextSlice(), reduction);
  return product >> 16;
}

uint64_t TRandomGenerator::Next64() noexcept {
  if (nextSlice_ > kBlockSlices - 4) Refill();
  const uint64_t word = static_cast<uint64_t>(block_[nextSlice_]) |
                        static_cast<uint64_t>(block_[nextSlice_ + 1]) << 16 |
                        static_cast<uint64_t>(block_[nextSlice_ + 2]) << 32 |
                        static_cast<uint64_t>(block_[nextSlice_ + 3]) << 48;
  nextSlice_ += 4;
  return word;
}

uint32_t TRandomGenerator::BelowLarge(uint32_t range) noexcept {
  uint64_t product = static_cast<uint64_t>(static_cast<uint32_t>(Next64() >> 32)) * range;
  auto low = static_cast<uint32_t>(product);
  if (low < range) {
    const uint32_t threshold = (0u - range) % range;
    while (low < threshold) {
      product = static_cast<uint64_t>(static_cast<uint32_t>(Next64() >> 32)) * range;
      low = static_cast<uint32_t>(product);
    }
  }
  return static_cast<uint32_t>(product >> 32);
}

size_t TRandomGenerator::FillFromBlock(char* out, size_t n, const TLemireReduction& reduction) noexcept {
  const size_t taken = std::min(static_cast<size_t>(kBlockSlices - nextSlice_), n);
  char draws[kBlockSlices];
  if (ReduceBlock(LoadBlock(block_), reduction, draws)) {
    std::memcpy(out, draws + nextSlice_, taken);
    nextSlice_ += static_cast<int>(taken);
    return taken;
  }
  // A rejected slice somewhere in the block: one slice at a time, each rejected one skipped.
  size_t i = 0;
  while (i < n && nextSlice_ < kBlockSlices) {
    const uint32_t product = Product(block_[nextSlice_++], reduction);
    out[i] = Code(product, reduction);
    i += Accepted(product, reduction);
  }
  return i;
}

void TRandomGenerator::FillBelowSmall(char* out, size_t n, uint32_t range, char base) noexcept {
  const TLemireReduction reduction(range, base);
  size_t i = nextSlice_ < kBlockSlices ? FillFromBlock(out, n, reduction) : 0;
  // Whole blocks straight from the lanes, with the states in registers; the rare block with a
  // rejected slice goes through the current block, which it fills in full.
  TLanes lanes = LoadLanes(lanes_);
  while (n - i >= kBlockSlices) {
    const TBlock block = lanes.Advance();
    if (ReduceBlock(block, reduction, out + i)) {
      i += kBlockSlices;
    } else {
      StoreBlock(block, block_);
      nextSlice_ = 0;
      i += FillFromBlock(out + i, n - i, reduction);
    }
  }
  StoreLanes(lanes, lanes_);
  while (i < n) {
    Refill();
    i += FillFromBlock(out + i, n - i, reduction);
  }
}

void Randomize() {
  const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  generator.Seed(static_cast<uint64_t>(now));
}

void RandSeed(uint64_t seed) { generator.Seed(seed); }

int32_t Random(int32_t range) {
  if (range <= 0) return 0;
  const auto r = static_cast<uint32_t>(range);
  return static_cast<int32_t>(r <= 0x10000u ? generator.BelowSmall(r) : generator.BelowLarge(r));
}

void FillRandom(char* out, size_t n, int32_t range, char base) {
  generator.FillBelowSmall(out, n, static_cast<uint32_t>(range), base);
}

}  // namespace ombrelis
