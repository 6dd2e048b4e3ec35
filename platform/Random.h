#pragma once
// The process-wide pseudo-random generator: four xoshiro256** lanes advanced together, the first
// seeded through SplitMix64 and each next one 2^128 steps further along the same sequence, so their
// outputs never overlap. One step of the lanes gives a block of four 64-bit outputs, lane by lane,
// read as sixteen 16-bit slices from the low bits up. Draws below 2^16 take one slice each and reduce
// it with Lemire's multiply-and-reject method, so every value of the range is exactly equally likely;
// a draw below 65536 is the slice itself. Every build gives the same draws for the same seed.

#include <cstddef>
#include <cstdint>

namespace ombrelis {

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
