#include "platform/Random.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace ombrelis {

TRandomGenerator RandomGenerator;

namespace {

uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

void Step(uint64_t (&s)[4]) {
  const uint64_t t = s[1] << 17;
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

template <int k>
__m128i Rotl(__m128i x) {
  return _mm_or_si128(_mm_slli_epi64(x, k), _mm_srli_epi64(x, 64 - k));
}

// x * 5 and x * 9 as shifts and adds, which SSE2 has for 64-bit lanes where it has no multiply.
__m128i StarStar(__m128i x) {
  const __m128i times5 = _mm_add_epi64(_mm_slli_epi64(x, 2), x);
  const __m128i rotated = Rotl<7>(times5);
  return _mm_add_epi64(_mm_slli_epi64(rotated, 3), rotated);
}

void Step(__m128i& s0, __m128i& s1, __m128i& s2, __m128i& s3) {
  const __m128i t = _mm_slli_epi64(s1, 17);
  s2 = _mm_xor_si128(s2, s0);
  s3 = _mm_xor_si128(s3, s1);
  s1 = _mm_xor_si128(s1, s2);
  s0 = _mm_xor_si128(s0, s3);
  s2 = _mm_xor_si128(s2, t);
  s3 = Rotl<45>(s3);
}

// Sixteen draws from the slices of first then second, stored at out; false, with nothing stored,
// when the method rejects any slice.
bool ReduceSlices(__m128i first, __m128i second, uint32_t range, char base, char* out) {
  const __m128i ranges = _mm_set1_epi16(static_cast<int16_t>(range));
  // The low halves of the products, compared unsigned through a shift of both sides by 2^15.
  const __m128i bias = _mm_set1_epi16(INT16_MIN);
  const __m128i threshold = _mm_set1_epi16(static_cast<int16_t>(((0x10000u - range) % range) ^ 0x8000u));
  const __m128i rejected =
      _mm_or_si128(_mm_cmplt_epi16(_mm_xor_si128(_mm_mullo_epi16(first, ranges), bias), threshold),
                   _mm_cmplt_epi16(_mm_xor_si128(_mm_mullo_epi16(second, ranges), bias), threshold));
  if (_mm_movemask_epi8(rejected) != 0) return false;
  const __m128i draws = _mm_packus_epi16(_mm_mulhi_epu16(first, ranges), _mm_mulhi_epu16(second, ranges));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi8(draws, _mm_set1_epi8(base)));
  return true;
}

}  // namespace

void TRandomGenerator::Seed(uint64_t seed) noexcept {
  uint64_t lanes[4][4];
  for (uint64_t& word : lanes[0]) {
    seed += 0x9E3779B97F4A7C15ull;
    uint64_t z = seed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    word = z ^ (z >> 31);
  }
  for (int lane = 1; lane < 4; ++lane) {
    std::memcpy(lanes[lane], lanes[lane - 1], sizeof lanes[lane]);
    Jump(lanes[lane]);
  }
  for (int k = 0; k < 4; ++k) {
    state_[k].low = _mm_set_epi64x(static_cast<int64_t>(lanes[1][k]), static_cast<int64_t>(lanes[0][k]));
    state_[k].high = _mm_set_epi64x(static_cast<int64_t>(lanes[3][k]), static_cast<int64_t>(lanes[2][k]));
  }
  nextSlice_ = kBlockSlices;
}

void TRandomGenerator::Refill() noexcept {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(block_), StarStar(state_[1].low));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(block_ + 8), StarStar(state_[1].high));
  Step(state_[0].low, state_[1].low, state_[2].low, state_[3].low);
  Step(state_[0].high, state_[1].high, state_[2].high, state_[3].high);
  nextSlice_ = 0;
}

bool TRandomGenerator::ReduceBlock(const uint16_t (&slices)[kBlockSlices], uint32_t range, char base,
                                   char* out) noexcept {
  return ReduceSlices(_mm_loadu_si128(reinterpret_cast<const __m128i*>(slices)),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(slices + 8)), range, base, out);
}

size_t TRandomGenerator::FillFromBlock(char* out, size_t n, uint32_t range, char base) noexcept {
  const size_t taken = std::min(static_cast<size_t>(kBlockSlices - nextSlice_), n);
  char draws[kBlockSlices];
  if (ReduceBlock(block_, range, base, draws)) {
    std::memcpy(out, draws + nextSlice_, taken);
    nextSlice_ += static_cast<int>(taken);
    return taken;
  }
  // A rejected slice somewhere in the block: one slice at a time, each rejected one skipped.
  const uint32_t threshold = (0x10000u - range) % range;
  size_t i = 0;
  while (i < n && nextSlice_ < kBlockSlices) {
    const uint32_t product = block_[nextSlice_++] * range;
    out[i] = static_cast<char>(base + static_cast<char>(product >> 16));
    i += (product & 0xFFFFu) >= threshold;
  }
  return i;
}

void TRandomGenerator::FillBelowSmall(char* out, size_t n, uint32_t range, char base) noexcept {
  size_t i = nextSlice_ < kBlockSlices ? FillFromBlock(out, n, range, base) : 0;
  // Whole blocks straight from the lanes, with the state in registers; the rare block with a
  // rejected slice goes through the current block, which it fills in full.
  __m128i s0 = state_[0].low, s1 = state_[1].low, s2 = state_[2].low, s3 = state_[3].low;
  __m128i t0 = state_[0].high, t1 = state_[1].high, t2 = state_[2].high, t3 = state_[3].high;
  while (n - i >= kBlockSlices) {
    const __m128i first = StarStar(s1);
    const __m128i second = StarStar(t1);
    Step(s0, s1, s2, s3);
    Step(t0, t1, t2, t3);
    if (ReduceSlices(first, second, range, base, out + i)) {
      i += kBlockSlices;
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(block_), first);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(block_ + 8), second);
      nextSlice_ = 0;
      i += FillFromBlock(out + i, n - i, range, base);
    }
  }
  state_[0] = {s0, t0};
  state_[1] = {s1, t1};
  state_[2] = {s2, t2};
  state_[3] = {s3, t3};
  while (i < n) {
    Refill();
    i += FillFromBlock(out + i, n - i, range, base);
  }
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

}  // namespace ombrelis
