#pragma once
// The process-wide pseudo-random generator: xoshiro256** reseeded through SplitMix64. Draws below
// 2^16 take 16-bit slices of one 64-bit output, four draws per output, and reduce them with Lemire's
// multiply-and-reject method, so every value of the range is exactly equally likely.

#include <cstddef>
#include <cstdint>

class TRandomGenerator {
 public:
  void Seed(uint64_t seed) noexcept;

  uint64_t Next64() noexcept {
    const uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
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

  // Fills out[0..n) with base + a uniform draw from 0 to range - 1 each (1 <= range <= 65536), in
  // order: the draws of n calls of BelowSmall, taken four to a 64-bit output without the per-draw
  // bookkeeping. A rejected slice is simply replaced by the next one, as Lemire's method wants.
  void FillBelowSmall(char* out, size_t n, uint32_t range, char base) noexcept {
    const uint32_t threshold = (0x10000u - range) % range;
    size_t i = 0;
    // Four slices can fill at most four places, so the unconditional stores below stay in bounds.
    while (n - i >= 4) {
      uint64_t bits = Next64();
      for (int k = 0; k < 4; ++k, bits >>= 16) {
        const uint32_t product = static_cast<uint32_t>(bits & 0xFFFFu) * range;
        out[i] = static_cast<char>(base + static_cast<char>(product >> 16));
        i += (product & 0xFFFFu) >= threshold;
      }
    }
    while (i < n) out[i++] = static_cast<char>(base + static_cast<char>(BelowSmall(range)));
  }

  // A uniform integer from 0 to range - 1, for 1 <= range <= 2^32 - 1.
  uint32_t BelowLarge(uint32_t range) noexcept;

 private:
  static uint64_t Rotl(uint64_t x, int k) noexcept { return (x << k) | (x >> (64 - k)); }

  uint32_t NextSlice() noexcept {
    if (slicesLeft_ == 0) {
      slices_ = Next64();
      slicesLeft_ = 4;
    }
    const auto slice = static_cast<uint32_t>(slices_ & 0xFFFFu);
    slices_ >>= 16;
    --slicesLeft_;
    return slice;
  }

  uint64_t state_[4] = {1, 2, 3, 4};
  uint64_t slices_ = 0;
  int slicesLeft_ = 0;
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
