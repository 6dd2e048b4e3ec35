// The bucket string sort against std::sort and std::stable_sort of the same strings by the same
// prefix order, on the window's kind of list (1,000,000 x 250 by default), side by side in one run.
#include <algorithm>
#include <cstring>
#include <vector>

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

std::vector<AnsiString> InputVector() {
  const TStringList& list = Input();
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

template <bool kStable>
void BM_StdSort(benchmark::State& state) {
  const PrefixLess less{static_cast<size_t>(state.range(0))};
  std::vector<AnsiString> strings;
  for (auto _ : state) {
    state.PauseTiming();
    strings = InputVector();
    state.ResumeTiming();
    if constexpr (kStable)
      std::stable_sort(strings.begin(), strings.end(), less);
    else
      std::sort(strings.begin(), strings.end(), less);
    benchmark::DoNotOptimize(strings.data());
  }
}

void Depths(benchmark::internal::Benchmark* b) {
  b->Arg(250)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
}

}  // namespace

BENCHMARK(BM_BucketStringSort)->Apply(Depths);
BENCHMARK(BM_StdSort<false>)->Name("BM_StdSort")->Apply(Depths);
BENCHMARK(BM_StdSort<true>)->Name("BM_StdStableSort")->Apply(Depths);
