// The bucket string sort alone on the window's kind of list, 1,000,000 x 250, at the full depth and at
// a short one. Its comparisons with other sorts are ombrelis-cli bench's; this figure of the same sort,
// timed by Google Benchmark instead, tells how much the bench's own way of timing adds.
#include <benchmark/benchmark.h>

#include "data/RandomStrings.h"
#include "sort/BucketStringSort.h"

using namespace ombrelis;

namespace {

constexpr int32_t kCount = 1'000'000;
constexpr int32_t kLength = 250;

const TStringList& Input() {
  static const auto list = NewRandomStringList(kCount, kLength, 20261222);
  return *list;
}

void BM_BucketStringSort(benchmark::State& state) {
  const auto depth = static_cast<int32_t>(state.range(0));
  TStringList list;
  for (auto _ : state) {
    state.PauseTiming();
    list.Clear();
    list.AddStrings(Input());
    state.ResumeTiming();
    BucketStringSort(list, depth, 1);
    benchmark::DoNotOptimize(list.Count());
  }
}

void Depths(benchmark::internal::Benchmark* b) {
  b->Arg(250)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
}

}  // namespace

BENCHMARK(BM_BucketStringSort)->Apply(Depths);
