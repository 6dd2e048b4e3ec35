#include "Random.h"

#include <chrono>

TRandomGenerator RandomGenerator;

void TRandomGenerator::Seed(uint64_t seed) noexcept {
  for (uint64_t& word : state_) {
    seed += 0x9E3779B97F4A7C15ull;
    uint64_t z = seed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    word = z ^ (z >> 31);
  }
  slicesLeft_ = 0;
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

void Randomize() {
  const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  RandomGenerator.Seed(static_cast<uint64_t>(now));
}

void RandSeed(uint64_t seed) { RandomGenerator.Seed(seed); }
