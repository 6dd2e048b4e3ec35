// The prefix QuickSort against std::sort by the same comparison: for any strings, depth, direction
// and collation, a permutation of the input whose every place holds a string equal, in the
// collation, to the one the reference puts there.
#include <algorithm>
#include <array>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "measure/Algorithms.h"
#include "measure/BigStack.h"
#include "sort/PrefixQuickSort.h"
#include "strings/AnsiCompare.h"

using namespace ombrelis;
using namespace ombrelis::fuzz;

namespace {

// The QuickSort's worst case is quadratic; this keeps every input fast.
constexpr size_t kMostStrings = 600;
constexpr std::array<const char*, 3> kLocales = {"C", "fr_FR.UTF-8", "en_US.UTF-8"};

// The collation is opened only when the input asks for another one than the last.
void UseCollation(const char* locale) {
  static const char* current = nullptr;
  if (locale != current) SetCollationLocale(locale);
  current = locale;
}

// The QuickSort's judgement of two strings: their first depth characters (none below 1).
int32_t Compare(const std::string& a, const std::string& b, int32_t depth, uint8_t direction) {
  const size_t keyLength = static_cast<size_t>(std::max(depth, 0));
  const std::string_view keyA = std::string_view(a).substr(0, keyLength);
  const std::string_view keyB = std::string_view(b).substr(0, keyLength);
  return direction == 1 ? AnsiCompareStr(keyA, keyB) : AnsiCompareStr(keyB, keyA);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  UseCollation(kLocales[input.ConsumeIntegralInRange<size_t>(0, kLocales.size() - 1)]);
  const int32_t depth = DepthFrom(input);
  const auto direction = input.ConsumeIntegral<uint8_t>();
  const std::vector<std::string> texts = StringsFrom(input, kMostStrings);

  TStringList list = ListOf(texts);
  const SortAlgorithm& quickSort = *AlgorithmTable().Find("quicksort");
  RunWithStack(
      StackBytesFor(quickSort, list.Count(), 0, depth, kStackMargin),
      [&] { PrefixQuickSort(list, depth, direction); }, Placement::AnyProcessor);
  const std::vector<std::string> sorted = TextsOf(list);

  std::vector<std::string> reference = texts;
  std::sort(reference.begin(), reference.end(),
            [&](const std::string& a, const std::string& b) { return Compare(a, b, depth, direction) < 0; });
  for (size_t i = 0; i < sorted.size(); ++i) {
    Expect(Compare(sorted[i], reference[i], depth, direction) == 0,
           "place " + std::to_string(i) + " holds a string the reference does not put there");
  }
  std::vector<std::string> sortedBytes = sorted;
  std::vector<std::string> inputBytes = texts;
  std::sort(sortedBytes.begin(), sortedBytes.end());
  std::sort(inputBytes.begin(), inputBytes.end());
  Expect(sortedBytes == inputBytes, "the QuickSort's output is not a permutation of its input");
  return 0;
}
