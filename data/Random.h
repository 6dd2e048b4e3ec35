#pragma once
// The pseudo-random generator, one for the whole process and more where makers of data keep their
// own: four xoshiro256** lanes advanced together, the first seeded through SplitMix64 and each next
// one 2^128 steps further along the same sequence, so their outputs never overlap. One step of the
// lanes gives a block of four 64-bit outputs, lane by lane, read as sixteen 16-bit slices from the
// low bits up. Draws below 2^16 take one slice each and reduce it with Lemire's multiply-and-reject
// method, so every value of the range is exactly equally likely; a draw below 65536 is the slice
// itself. Every build, on every architecture, gives the same draws for the same seed.

#include <cstddef>
#include <cstdint>

namespace ombrelis {

// The slices of one step of the lanes.
inline constexpr int kRandomBlockSlices = 16;

// Lemire's constants for one range, which the generator's code keeps to itself.
struct TLemireReduction;

// One generator of this kind. The process-wide one stands behind the functions below; a maker of
// data that must leave it alone keeps one of its own.
class TRandomGenerator {
 public:
  TRandomGenerator() noexcept { Seed(0); }
  void Seed(uint64_t seed) noexcept;

  // A uniform integer from 0 to range - 1, for 1 <= range <= 65536.
  uint32_t BelowSmall(uint32_t range) noexcept;
  // A uniform integer from 0 to range - 1, for 1 <= range <= 2^32 - 1.
  uint32_t BelowLarge(uint32_t range) noexcept;
  // Fills out[0..n) with base + a uniform draw from 0 to range - 1 each, for 1 <= range <= 256: the
  // draws of n calls of BelowSmall, made sixteen at a time.
  void FillBelowSmall(char* out, size_t n, uint32_t range, char base) noexcept;

 private:
  uint32_t NextSlice() noexcept {
    if (nextSlice_ == kRandomBlockSlices) Refill();
    return block_[nextSlice_++];
  }
  // The next four slices as one 64-bit number, the first in the low bits.
  uint64_t Next64() noexcept;
  // Advances the lanes one step and makes their outputs the current block.
  void Refill() noexcept;
  // Takes draws from what is left of the current block; the number of characters written.
  size_t FillFromBlock(char* out, size_t n, const TLemireReduction& reduction) noexcept;

  // The lanes' states as the vector code keeps them, two lanes side by side.
  alignas(16) uint64_t lanes_[16];
  uint16_t block_[kRandomBlockSlices];
  int nextSlice_ = kRandomBlockSlices;
};

// Reseeds the process-wide generator from the clock.
void Randomize();
// Reseeds it from a given number, for repeatable lists.
void RandSeed(uint64_t seed);

// A uniform integer from 0 to range - 1; 0 when range is 0 or less.
int32_t Random(int32_t range);

// Fills out[0..n) with base + Random(range) for each position in turn, for 1 <= range <= 256: the
// draws of n calls of Random, made sixteen at a time.
void FillRandom(char* out, size_t n, int32_t range, char base);

}  // namespace ombrelis
