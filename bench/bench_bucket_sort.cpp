// The bucket string sort against std::sort and std::stable_sort of the same strings by the same
// prefix order, on the window's kind of list, side by side in one run:
// 1,000,000 x 250 at depths 250 and 3, and 10,000,000 x 10 at depth 10 (arguments: count, length,
// depth).
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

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

std::vector<AnsiString> InputVector(const benchmark::State& state) {
  const TStringList& list = Input(state);
  std::vector<AnsiString> strings;
  strings.reserve(static_cast<size_t>(list.Count()));
  for (int32_t i = 0; i < list.Count(); ++i) strings.push_back(list.Get(i));
  return strings;
}

// Byte order of the first depth characters, a string that ends first coming first.
struct PrefixLess {
  size_t depth;
  bool operator()(const AnsiString& a, const AnsiString& b) const {
    const size_t la = std::min(static_cast<size_t>(a.Length()), depth);
    const size_t lb = std::min(static_cast<size_t>(b.Length()), depth);
    const int c = std::memcmp(a.Data(), b.Data(), std::min(la, lb));
    return c < 0 || (c == 0 && la < lb);
  }
};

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

template <bool kStable>
void BM_StdSort(benchmark::State& state) {
  const PrefixLess less{static_cast<size_t>(state.range(2))};
  std::vector<AnsiString> strings;
  for (auto _ : state) {
    state.PauseTiming();
    strings = InputVector(state);
    state.ResumeTiming();
    if constexpr (kStable)
      std::stable_sort(strings.begin(), strings.end(), less);
    else
      std::sort(strings.begin(), strings.end(), less);
    benchmark::DoNotOptimize(strings.data());
  }
}

void Shapes(benchmark::internal::Benchmark* b) {
  b->Args({1'000'000, 250, 250})->Args({1'000'000, 250, 3});
  b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
}

void AllShapes(benchmark::internal::Benchmark* b) {
  Shapes(b);
  b->Args({10'000'000, 10, 10});
}

}  // namespace

BENCHMARK(BM_BucketStringSort)->Apply(AllShapes);
BENCHMARK(BM_StdSort<false>)->Name("BM_StdSort")->Apply(Shapes);
BENCHMARK(BM_StdSort<true>)->Name("BM_StdStableSort")->Apply(Shapes);
