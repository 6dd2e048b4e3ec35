// The cost of the window's test data: count random strings of a given length, per character.
#include <benchmark/benchmark.h>

#include "data/RandomStrings.h"

using namespace ombrelis;

static void BM_NewRandomStringList(benchmark::State& state) {
  const auto count = static_cast<int32_t>(state.range(0));
  const auto length = static_cast<int32_t>(state.range(1));
  for (auto _ : state) {
    auto list = NewRandomStringList(count, length);
    benchmark::DoNotOptimize(list.get());
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
  // Seconds per character, printed with an SI prefix (n for nanoseconds).
  state.counters["per_char"] =
      benchmark::Counter(static_cast<double>(count) * length,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NewRandomStringList)
    ->Args({1'000'000, 250})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
