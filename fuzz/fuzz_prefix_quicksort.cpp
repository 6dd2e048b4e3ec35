// The prefix QuickSort against std::sort by the same comparison: for any strings, depth, direction
// and collation, a permutation of the input whose every place holds a string equal, in the
// collation, to the one the reference puts there. Its stable form, which the sort command runs for
// -s and -u, against std::stable_sort by that comparison: the very same strings in the same places.
#include <algorithm>
#include <array>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "sort/Algorithms.h"
#include "sort/SortRunner.h"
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
int32_t Compare(const std::string& a, const std::string& b, int32_t depth, Direction direction) {
  const size_t keyLength = static_cast<size_t>(std::max(depth, 0));
  const std::string_view keyA = std::string_view(a).substr(0, keyLength);
  const std::string_view keyB = std::string_view(b).substr(0, keyLength);
  return direction == Direction::Ascending ? AnsiCompareStr(keyA, keyB) : AnsiCompareStr(keyB, keyA);
}

std::vector<std::string> SortedBy(const SortAlgorithm& algorithm, bool stable,
                                  const std::vector<std::string>& texts, int32_t depth, Direction direction) {
  TStringList list = ListOf(texts);
  SortRun run;
  run.stable = stable;
  RunSort(algorithm, list, KeyOf(algorithm, depth, direction), run);
  return TextsOf(list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  UseCollation(kLocales[input.ConsumeIntegralInRange<size_t>(0, kLocales.size() - 1)]);
  const int32_t depth = DepthFrom(input);
  const Direction direction = DirectionOfWindowByte(input.ConsumeIntegral<uint8_t>());
  const std::vector<std::string> texts = StringsFrom(input, kMostStrings);
  const SortAlgorithm& quickSort = *AlgorithmTable().Find("quicksort");
  const auto before = [&](const std::string& a, const std::string& b) {
    return Compare(a, b, depth, direction) < 0;
  };

  const std::vector<std::string> sorted = SortedBy(quickSort, false, texts, depth, direction);
  std::vector<std::string> reference = texts;
  std::sort(reference.begin(), reference.end(), before);
  for (size_t i = 0; i < sorted.size(); ++i) {
    Expect(Compare(sorted[i], reference[i], depth, direction) == 0,
           "place " + std::to_string(i) + " holds a string the reference does not put there");
  }
  std::vector<std::string> sortedBytes = sorted;
  std::vector<std::string> inputBytes = texts;
  std::sort(sortedBytes.begin(), sortedBytes.end());
  std::sort(inputBytes.begin(), inputBytes.end());
  Expect(sortedBytes == inputBytes, "the QuickSort's output is not a permutation of its input");

  std::vector<std::string> stableReference = texts;
  std::stable_sort(stableReference.begin(), stableReference.end(), before);
  Expect(SortedBy(quickSort, true, texts, depth, direction) == stableReference,
         "the QuickSort's stable form differs from std::stable_sort");
  return 0;
}
