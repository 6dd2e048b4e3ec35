#pragma once
// The process-wide pseudo-random generator: four xoshiro256** lanes advanced together with SSE2, the
// first seeded through SplitMix64 and each next one 2^128 steps further along the same sequence, so
// their outputs never overlap. One step of the lanes gives a block of four 64-bit outputs, read as
// sixteen 16-bit slices in order. Draws below 2^16 take one slice each and reduce it with Lemire's
// multiply-and-reject method, so every value of the range is exactly equally likely.

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace ombrelis {

class TRandomGenerator {
 public:
  static constexpr int kBlockSlices = 16;

  TRandomGenerator() noexcept { Seed(0); }
  void Seed(uint64_t seed) noexcept;

  // The next four slices as one 64-bit number, the first in the low bits.
  uint64_t Next64() noexcept {
    if (nextSlice_ > kBlockSlices - 4) Refill();
    const uint64_t word = static_cast<uint64_t>(block_[nextSlice_]) |
                          static_cast<uint64_t>(block_[nextSlice_ + 1]) << 16 |
                          static_cast<uint64_t>(block_[nextSlice_ + 2]) << 32 |
                          static_cast<uint64_t>(block_[nextSlice_ + 3]) << 48;
    nextSlice_ += 4;
    return word;
  }

  // A uniform integer from 0 to range - 1, for 1 <= range <= 65536.
  uint32_t BelowSmall(uint32_t range) noexcept {
    uint32_t product = NextSlice() * range;
    uint32_t low = product & 0xFFFFu;
    if (low < range) {
      const uint32_t threshold = (0x10000u - range) % range;
      while (low < threshold) {
        product = NextSlice() * range;
        low = product & 0xFFFFu;
      }
    }
    return product >> 16;
  }

  // Fills out[0..n) with base + a uniform draw from 0 to range - 1 each (1 <= range <= 256): the
  // draws of n calls of BelowSmall, sixteen at a time.
  void FillBelowSmall(char* out, size_t n, uint32_t range, char base) noexcept;

  // Reduces the sixteen slices of one block at once into out, as sixteen draws of BelowSmall would;
  // false, with out left undefined, when the method rejects any of them.
  static bool ReduceBlock(const uint16_t (&slices)[kBlockSlices], uint32_t range, char base,
                          char* out) noexcept;

  // A uniform integer from 0 to range - 1, for 1 <= range <= 2^32 - 1.
  uint32_t BelowLarge(uint32_t range) noexcept;

 private:
  // Word k of the lanes' states: lanes 0 and 1 in low, lanes 2 and 3 in high.
  struct TLaneWord {
    __m128i low;
    __m128i high;
  };

  uint32_t NextSlice() noexcept {
    if (nextSlice_ == kBlockSlices) Refill();
    return block_[nextSlice_++];
  }
  // Advances the lanes one step and makes their outputs the current block.
  void Refill() noexcept;
  // Takes draws from what is left of the current block; the number of characters written.
  size_t FillFromBlock(char* out, size_t n, uint32_t range, char base) noexcept;

  TLaneWord state_[4];
  uint16_t block_[kBlockSlices];
  int nextSlice_ = kBlockSlices;
};

extern TRandomGenerator RandomGenerator;

// Reseeds the process-wide generator from the clock.
void Randomize();
// Reseeds it from a given number, for repeatable lists.
void RandSeed(uint64_t seed);

// A uniform integer from 0 to range - 1; 0 when range is 0 or less.
inline int32_t Random(int32_t range) {
  if (range <= 0) return 0;
  const auto r = static_cast<uint32_t>(range);
  return static_cast<int32_t>(r <= 0x10000u ? RandomGenerator.BelowSmall(r) : RandomGenerator.BelowLarge(r));
}

}  // namespace ombrelis
