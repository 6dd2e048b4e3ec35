// The cost of the window's test data: count random strings of a given length, per character; the
// draws alone, one string of the window's length at a time into the same buffer; and releasing such
// a list, in the order it was made and in sorted order, as the window releases its list under test.
#include <string>

#include <benchmark/benchmark.h>

#include "data/Random.h"
#include "data/RandomStrings.h"
#include "sort/BucketStringSort.h"

using namespace ombrelis;

namespace {

// Seconds per character, printed with an SI prefix (n for nanoseconds).
benchmark::Counter PerCharacter(double characters) {
  return benchmark::Counter(characters,
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_NewRandomStringList(benchmark::State& state) {
  const auto count = static_cast<int32_t>(state.range(0));
  const auto length = static_cast<int32_t>(state.range(1));
  for (auto _ : state) {
    auto list = NewRandomStringList(count, length);
    benchmark::DoNotOptimize(list.get());
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
  state.counters["per_char"] = PerCharacter(static_cast<double>(count) * length);
}

void BM_FillRandom(benchmark::State& state) {
  const auto count = static_cast<int32_t>(state.range(0));
  std::string chars(static_cast<size_t>(state.range(1)), '\0');
  RandSeed(1);
  for (auto _ : state) {
    for (int32_t i = 0; i < count; ++i) {
      FillRandom(chars.data(), chars.size(), 26, 97);
      benchmark::ClobberMemory();
    }
  }
  state.counters["per_char"] = PerCharacter(static_cast<double>(count) * static_cast<double>(chars.size()));
}

template <bool kSorted>
void BM_ReleaseList(benchmark::State& state) {
  const auto count = static_cast<int32_t>(state.range(0));
  const auto length = static_cast<int32_t>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    auto list = NewRandomStringList(count, length);
    if constexpr (kSorted) BucketStringSort(*list, length, 1);
    state.ResumeTiming();
    list.reset();
  }
}

}  // namespace

BENCHMARK(BM_ReleaseList<false>)
    ->Name("BM_ReleaseList/made")
    ->Args({1'000'000, 250})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_ReleaseList<true>)
    ->Name("BM_ReleaseList/sorted")
    ->Args({1'000'000, 250})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_NewRandomStringList)
    ->Args({1'000'000, 250})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_FillRandom)->Args({1'000'000, 250})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
