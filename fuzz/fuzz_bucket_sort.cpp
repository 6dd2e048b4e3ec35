// The bucket string sort against an independent stable sort of the same strings: for any strings,
// depth and direction, the same output, string for string.
#include <algorithm>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "measure/Algorithms.h"
#include "measure/BigStack.h"
#include "sort/BucketStringSort.h"

using namespace ombrelis;
using namespace ombrelis::fuzz;

namespace {

constexpr size_t kMostStrings = 2000;

// Unsigned byte order of the first depth characters (at least one), ties in input order both ways. A
// position past a string's end counts as code 0, so trailing zero codes of a key decide nothing.
std::vector<std::string> StableReference(std::vector<std::string> texts, int32_t depth, uint8_t direction) {
  const size_t keyLength = static_cast<size_t>(std::max(depth, 1));
  const auto key = [&](const std::string& s) {
    std::string_view key = std::string_view(s).substr(0, keyLength);
    while (!key.empty() && key.back() == '\0') key.remove_suffix(1);
    return key;
  };
  std::stable_sort(texts.begin(), texts.end(), [&](const std::string& a, const std::string& b) {
    return direction == 1 ? key(a) < key(b) : key(b) < key(a);
  });
  return texts;
}

int32_t LongestOf(const std::vector<std::string>& texts) {
  size_t longest = 0;
  for (const std::string& text : texts) longest = std::max(longest, text.size());
  return static_cast<int32_t>(longest);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const int32_t depth = DepthFrom(input);
  const auto direction = input.ConsumeIntegral<uint8_t>();
  const std::vector<std::string> texts = StringsFrom(input, kMostStrings);

  TStringList list = ListOf(texts);
  const SortAlgorithm& bucketSort = *AlgorithmTable().Find("ombrelis");
  RunWithStack(
      StackBytesFor(bucketSort, list.Count(), LongestOf(texts), depth, kStackMargin),
      [&] { BucketStringSort(list, depth, direction); }, Placement::AnyProcessor);
  Expect(TextsOf(list) == StableReference(texts, depth, direction),
         "the bucket string sort differs from the stable reference");
  return 0;
}
