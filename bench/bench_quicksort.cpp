// The costs under the prefix QuickSort, all with the French collation:
// - one comparison of two random strings of the window's kind, through AnsiCompareStr and through
//   ICU's entry points directly;
// - the prefix copies: the QuickSort as the window runs it next to the same QuickSort comparing the
//   prefixes where they lie in the strings, and next to it copying them by std::memcpy.
// Whole sorts against each other are measured by ombrelis-cli bench.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <unicode/ucol.h>

#include "data/RandomStrings.h"
#include "sort/PrefixQuickSort.h"
#include "strings/AnsiCompare.h"
#include "system/ScratchBuffer.h"

using namespace ombrelis;

namespace {

constexpr const char* kLocale = "fr_FR.UTF-8";
constexpr int32_t kLength = 250;
constexpr uint64_t kSeed = 20261222;

// Every figure here is for the French collation, whatever the machine's own locale.
const struct FrenchCollation {
  FrenchCollation() {
    SetCollationLocale(kLocale);
    benchmark::AddCustomContext("collation", kLocale);
  }
} kFrenchCollation;

const TStringList& Input(int32_t count) {
  static std::vector<std::pair<int32_t, std::unique_ptr<TStringList>>> lists;
  for (const auto& [size, list] : lists) {
    if (size == count) return *list;
  }
  lists.emplace_back(count, NewRandomStringList(count, kLength, kSeed));
  return *lists.back().second;
}

// ---- One comparison ----------------------------------------------------------------------------

// Pairs (i, i + 1) of a ring of random strings of the window's kind; almost all differ within
// their first letters. The ring's size, a power of two, is the benchmark's argument: 64 strings
// (16 KB) stay in the first-level cache, 4096 (1 MB) do not fit in the second.
const TStringList& Ring(const benchmark::State& state) { return Input(static_cast<int32_t>(state.range(0))); }

template <typename Compare>
void ComparePairs(benchmark::State& state, Compare compare) {
  const TStringList& strings = Ring(state);
  const int32_t mask = strings.Count() - 1;
  int32_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(compare(strings.Get(i).View(), strings.Get((i + 1) & mask).View()));
    i = (i + 1) & mask;
  }
}

void BM_AnsiCompareStr(benchmark::State& state) { ComparePairs(state, AnsiCompareStr); }

// With every e accented, the comparison decodes both strings from Windows-1252 first.
void BM_AnsiCompareStrAccented(benchmark::State& state) {
  const TStringList& letters = Ring(state);
  std::vector<std::string> accented;
  for (int32_t i = 0; i < letters.Count(); ++i) {
    std::string s(letters.Get(i).View());
    std::replace(s.begin(), s.end(), 'e', '\xE9');
    accented.push_back(std::move(s));
  }
  const size_t mask = accented.size() - 1;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(AnsiCompareStr(accented[i], accented[(i + 1) & mask]));
    i = (i + 1) & mask;
  }
}

class FrenchCollator {
 public:
  FrenchCollator() {
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open(kLocale, &status);
    ucol_setStrength(collator_, UCOL_TERTIARY);
  }
  ~FrenchCollator() { ucol_close(collator_); }
  FrenchCollator(const FrenchCollator&) = delete;
  FrenchCollator& operator=(const FrenchCollator&) = delete;
  const UCollator* get() const { return collator_; }

 private:
  UCollator* collator_ = nullptr;
};

void BM_IcuStrcollUtf8(benchmark::State& state) {
  const FrenchCollator collator;
  ComparePairs(state, [&collator](std::string_view a, std::string_view b) {
    UErrorCode status = U_ZERO_ERROR;
    return ucol_strcollUTF8(collator.get(), a.data(), static_cast<int32_t>(a.size()), b.data(),
                            static_cast<int32_t>(b.size()), &status);
  });
}

// UTF-16 converted ahead of time: the collator's own fastest input, without any conversion cost.
void BM_IcuStrcollUtf16Preconverted(benchmark::State& state) {
  const FrenchCollator collator;
  const TStringList& strings = Ring(state);
  std::vector<std::u16string> utf16;
  for (int32_t i = 0; i < strings.Count(); ++i) {
    const std::string_view s = strings.Get(i).View();
    utf16.emplace_back(s.begin(), s.end());
  }
  const size_t mask = utf16.size() - 1;
  size_t i = 0;
  for (auto _ : state) {
    const std::u16string& a = utf16[i];
    const std::u16string& b = utf16[(i + 1) & mask];
    benchmark::DoNotOptimize(
        ucol_strcoll(collator.get(), reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                     reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size())));
    i = (i + 1) & mask;
  }
}

// UTF-16 widened into stack buffers on each comparison, as a Windows-1252 decoder would have to.
void BM_IcuStrcollUtf16FromStack(benchmark::State& state) {
  const FrenchCollator collator;
  ComparePairs(state, [&collator](std::string_view a, std::string_view b) {
    UChar wideA[kLength];
    UChar wideB[kLength];
    std::copy(a.begin(), a.end(), wideA);
    std::copy(b.begin(), b.end(), wideB);
    return ucol_strcoll(collator.get(), wideA, static_cast<int32_t>(a.size()), wideB,
                        static_cast<int32_t>(b.size()));
  });
}

void BM_IcuStrcollIterUtf8(benchmark::State& state) {
  const FrenchCollator collator;
  ComparePairs(state, [&collator](std::string_view a, std::string_view b) {
    UCharIterator ia;
    UCharIterator ib;
    uiter_setUTF8(&ia, a.data(), static_cast<int32_t>(a.size()));
    uiter_setUTF8(&ib, b.data(), static_cast<int32_t>(b.size()));
    UErrorCode status = U_ZERO_ERROR;
    return ucol_strcollIter(collator.get(), &ia, &ib, &status);
  });
}

// ---- The prefix copies ---------------------------------------------------------------------------

// A string's first depth characters where they lie, for the QuickSort that copies nothing.
class PrefixInPlace {
 public:
  PrefixInPlace(const AnsiString& s, int32_t depth)
      : view_(s.View().substr(0, static_cast<size_t>(std::max(depth, 0)))) {}
  std::string_view View() const { return view_; }

 private:
  std::string_view view_;
};

// A fresh copy as the window's routine makes it, but by std::memcpy instead of the text blocks' copy.
class PrefixMemcpy {
 public:
  PrefixMemcpy(const AnsiString& s, int32_t depth)
      : length_(std::min(static_cast<size_t>(std::max(depth, 0)), s.View().size())), buffer_(length_) {
    std::memcpy(buffer_.Data(), s.Data(), length_);
  }
  std::string_view View() noexcept { return {buffer_.Data(), length_}; }

 private:
  size_t length_;
  ScratchBuffer<256> buffer_;
};

using ListSort = void (*)(TStringList&, int32_t, uint8_t);

void InPlaceQuickSort(TStringList& list, int32_t depth, uint8_t direction) {
  PrefixQuickSortTaking<PrefixInPlace>(list, depth, direction);
}

void MemcpyQuickSort(TStringList& list, int32_t depth, uint8_t direction) {
  PrefixQuickSortTaking<PrefixMemcpy>(list, depth, direction);
}

// The window's QuickSort and another form of it in turn on the same list, so that the machine's ups
// and downs reach both alike; the time is that of both, and the counters give each one's time per
// sort and the ratio of the window's to the other's.
void AgainstTheWindowsQuickSort(benchmark::State& state, ListSort other) {
  const auto count = static_cast<int32_t>(state.range(0));
  const auto depth = static_cast<int32_t>(state.range(1));
  using Clock = std::chrono::steady_clock;
  auto timeSort = [&](ListSort sort) {
    TStringList list;
    list.AddStrings(Input(count));
    const Clock::time_point start = Clock::now();
    sort(list, depth, 1);
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  double window = 0;
  double others = 0;
  bool windowFirst = true;
  for (auto _ : state) {
    // Whichever runs second finds the strings in the cache, so the order alternates.
    const double first = timeSort(windowFirst ? PrefixQuickSort : other);
    const double second = timeSort(windowFirst ? other : PrefixQuickSort);
    window += windowFirst ? first : second;
    others += windowFirst ? second : first;
    windowFirst = !windowFirst;
    state.SetIterationTime(first + second);
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["window_ms"] = 1000 * window / runs;
  state.counters["other_ms"] = 1000 * others / runs;
  state.counters["ratio"] = window / others;
}

// What the mandated copies cost: the other form compares the prefixes where they lie.
void BM_CopyCost(benchmark::State& state) { AgainstTheWindowsQuickSort(state, InPlaceQuickSort); }

// Whether the text blocks' copy still earns its place: the other form copies with std::memcpy.
void BM_BlockCopyAgainstMemcpy(benchmark::State& state) {
  AgainstTheWindowsQuickSort(state, MemcpyQuickSort);
}

// With --benchmark_repetitions, the fastest run as well: on a shared machine it is the one least
// disturbed by others.
void Rings(benchmark::internal::Benchmark* b) {
  b->Arg(64)->Arg(4096)->ComputeStatistics(
      "min", [](const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); });
}

}  // namespace

BENCHMARK(BM_AnsiCompareStr)->Apply(Rings);
BENCHMARK(BM_AnsiCompareStrAccented)->Apply(Rings);
BENCHMARK(BM_IcuStrcollUtf8)->Apply(Rings);
BENCHMARK(BM_IcuStrcollUtf16Preconverted)->Apply(Rings);
BENCHMARK(BM_IcuStrcollUtf16FromStack)->Apply(Rings);
BENCHMARK(BM_IcuStrcollIterUtf8)->Apply(Rings);

// From the window's default list (200) to its largest (1,000,000), at the full and a short depth; the
// larger the list, the fewer the sorts.
const bool kAtEveryListSize = [] {
  using Run = void (*)(benchmark::State&);
  const std::pair<const char*, Run> benchmarks[] = {{"BM_CopyCost", BM_CopyCost},
                                                    {"BM_BlockCopyAgainstMemcpy", BM_BlockCopyAgainstMemcpy}};
  const std::pair<int64_t, int64_t> sizes[] = {{200, 2000}, {10'000, 50}, {100'000, 10}, {1'000'000, 4}};
  for (const auto& [name, run] : benchmarks) {
    for (const auto& [count, iterations] : sizes) {
      benchmark::RegisterBenchmark(name, run)
          ->Args({count, 250})
          ->Args({count, 3})
          ->Iterations(iterations)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();
