// The bucket string sort on the window's kind of list: 1,000,000 x 250 at depths 250 and 3, and
// 10,000,000 x 10 at depth 10 (arguments: count, length, depth). Its comparisons with other sorts are
// ombrelis-cli bench's; this figure of the same sort, timed by Google Benchmark instead, also tells
// how much the bench's own way of timing adds.
#include <map>
#include <memory>
#include <utility>

#include <benchmark/benchmark.h>

#include "data/RandomStrings.h"
#include "sort/BucketStringSort.h"

using namespace ombrelis;

namespace {

// The same list for every benchmark of one shape, made once.
const TStringList& Input(const benchmark::State& state) {
  static std::map<std::pair<int64_t, int64_t>, std::unique_ptr<TStringList>> lists;
  auto& list = lists[{state.range(0), state.range(1)}];
  if (!list) {
    list = NewRandomStringList(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                               20261222);
  }
  return *list;
}

void BM_BucketStringSort(benchmark::State& state) {
  const auto depth = static_cast<int32_t>(state.range(2));
  TStringList list;
  for (auto _ : state) {
    state.PauseTiming();
    list.Clear();
    list.AddStrings(Input(state));
    state.ResumeTiming();
    BucketStringSort(list, depth, 1);
    benchmark::DoNotOptimize(list.Count());
  }
}

void Shapes(benchmark::internal::Benchmark* b) {
  b->Args({1'000'000, 250, 250})->Args({1'000'000, 250, 3})->Args({10'000'000, 10, 10});
  b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
}

}  // namespace

BENCHMARK(BM_BucketStringSort)->Apply(Shapes);
