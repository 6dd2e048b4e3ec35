// What a copy of the tool built only for the tests adds: sorts that are wrong on purpose, to show that
// the bench's verification catches each kind of fault, and a stack margin small enough that a deep
// recursion would overflow it unless the stack is sized for the input.
#include <algorithm>
#include <vector>

#include "measure/Algorithms.h"
#include "sort/BucketStringSort.h"
#include "sort/PeerSorts.h"

using namespace ombrelis;

namespace {

// Sorted, then the first two strings exchanged.
void SortThenSwapFirstTwo(TStringList& list, int32_t depth, uint8_t direction) {
  BucketStringSort(list, depth, direction);
  if (list.Count() < 2) return;
  const AnsiString first = list.Get(0);
  list.Put(0, list.Get(1));
  list.Put(1, first);
}

// Sorted, then the second string replaced by a copy of the first: still in order, but one string lost.
void SortThenDuplicateFirst(TStringList& list, int32_t depth, uint8_t direction) {
  BucketStringSort(list, depth, direction);
  if (list.Count() >= 2) list.Put(1, list.Get(0));
}

// In prefix order, but strings that tie come out in the reverse of their input order.
void SortReversingTies(TStringList& list, int32_t depth, uint8_t direction) {
  std::vector<AnsiString> strings;
  for (int32_t i = 0; i < list.Count(); ++i) strings.push_back(list.Get(i));
  std::reverse(strings.begin(), strings.end());
  std::stable_sort(strings.begin(), strings.end(), [&](const AnsiString& a, const AnsiString& b) {
    return direction == 1 ? ComparePrefixBytes(a, b, depth) < 0 : ComparePrefixBytes(b, a, depth) < 0;
  });
  for (int32_t i = 0; i < list.Count(); ++i) list.Put(i, strings[static_cast<size_t>(i)]);
}

constexpr uint64_t kSmallStackMargin = 256 << 10;

const bool kRegistered = [] {
  SetStackMargin(kSmallStackMargin);
  RegisterAlgorithm({"faulty-order", "Faux ordre", SortThenSwapFirstTwo, SortOrder::CharacterKeys, true,
                     Nesting::PerCharacter, 512});
  RegisterAlgorithm({"faulty-loss", "Fausse permutation", SortThenDuplicateFirst, SortOrder::CharacterKeys,
                     true, Nesting::PerCharacter, 512});
  RegisterAlgorithm({"faulty-stability", "Fausse stabilité", SortReversingTies, SortOrder::PrefixBytes, true,
                     Nesting::Shallow, 0});
  return true;
}();

}  // namespace
