#include "sort/PeerSorts.h"

#include <algorithm>
#include <cstring>
#include <execution>
#include <utility>
#include <vector>

#include <boost/sort/spreadsort/string_sort.hpp>
#include <tbb/task_arena.h>

#include "sort/FirstDifference.h"

namespace ombrelis {

namespace {

size_t PrefixLength(const AnsiString& s, int32_t depth) {
  return depth <= 0 ? 0 : static_cast<size_t>(std::min(s.Length(), depth));
}

// The list's strings in a vector, sharing their characters; the list is left empty.
std::vector<AnsiString> TakeStrings(TStringList& list) {
  std::vector<AnsiString> strings;
  strings.reserve(static_cast<size_t>(list.Count()));
  for (int32_t i = 0; i < list.Count(); ++i) strings.push_back(list.Get(i));
  list.Clear();
  return strings;
}

void PutBack(TStringList& list, std::vector<AnsiString>& strings) {
  for (AnsiString& s : strings) list.Add(std::move(s));
}

template <typename Sorter>
void SortByPrefix(TStringList& list, const SortKey& key, Sorter sorter) {
  std::vector<AnsiString> strings = TakeStrings(list);
  const int32_t depth = key.depth;
  if (key.Ascending()) {
    sorter(strings,
           [depth](const AnsiString& a, const AnsiString& b) { return ComparePrefixBytes(a, b, depth) < 0; });
  } else {
    sorter(strings,
           [depth](const AnsiString& a, const AnsiString& b) { return ComparePrefixBytes(b, a, depth) < 0; });
  }
  PutBack(list, strings);
}

// Bentley and Sedgewick's sort, which also passes at once over a prefix that a whole range shares,
// as the radix sorts beside it do.
class MultikeySort {
 public:
  MultikeySort(std::vector<AnsiString>& strings, int32_t depth, bool ascending)
      : strings_(strings), depth_(depth), ascending_(ascending) {}

  void Run() { Sort(0, strings_.size(), 0); }

 private:
  static constexpr size_t kInsertionLimit = 12;
  // The key of a string at a 0-based position, so that keys compare in the sort's direction: its
  // byte plus one ascending, with 0 where the prefix has ended (an ended prefix comes first); 255
  // minus its byte descending, with 256 where the prefix has ended (it comes last).
  static constexpr int kEndAscending = 0;
  static constexpr int kEndDescending = 256;

  int Key(size_t index, size_t position) const {
    const AnsiString& s = strings_[index];
    const bool ended = position >= PrefixLength(s, depth_);
    if (ascending_) return ended ? kEndAscending : s.Code(static_cast<int32_t>(position)) + 1;
    return ended ? kEndDescending : 255 - s.Code(static_cast<int32_t>(position));
  }

  bool IsEnd(int key) const { return key == (ascending_ ? kEndAscending : kEndDescending); }

  void Swap(size_t a, size_t b) { std::swap(strings_[a], strings_[b]); }

  size_t MedianOfThree(size_t a, size_t b, size_t c, size_t position) const {
    const int ka = Key(a, position), kb = Key(b, position), kc = Key(c, position);
    if (ka < kb) return kb < kc ? b : (ka < kc ? c : a);
    return kb > kc ? b : (ka > kc ? c : a);
  }

  // Sorts [begin, end) whose strings agree on their first `position` characters. The largest of the
  // three parts is handled by the loop, the two others by recursion, so the stack stays logarithmic.
  void Sort(size_t begin, size_t end, size_t position) {
    while (end - begin > 1) {
      if (end - begin <= kInsertionLimit) {
        InsertionSort(begin, end, position);
        return;
      }
      const size_t n = end - begin;
      Swap(begin, MedianOfThree(begin, begin + n / 2, end - 1, position));
      const int pivot = Key(begin, position);
      auto [lessEnd, greaterBegin] = Partition(begin, end, position, pivot);
      if (lessEnd == begin && greaterBegin == end && !IsEnd(pivot)) {
        // Every string has the pivot's character here: how far they all agree is found at once.
        position = FirstDifferingPosition(begin, end, position + 1);
        if (position == SIZE_MAX) return;  // equal prefixes that have ended together
        continue;
      }
      struct Part {
        size_t begin, end, position;
      };
      const size_t nextPosition = IsEnd(pivot) ? SIZE_MAX : position + 1;
      Part parts[3] = {
          {begin, lessEnd, position}, {lessEnd, greaterBegin, nextPosition}, {greaterBegin, end, position}};
      const auto sizeOf = [](const Part& p) { return p.end - p.begin; };
      std::sort(std::begin(parts), std::end(parts),
                [&](const Part& a, const Part& b) { return sizeOf(a) < sizeOf(b); });
      for (int k = 0; k < 2; ++k) {
        if (parts[k].position != SIZE_MAX) Sort(parts[k].begin, parts[k].end, parts[k].position);
      }
      if (parts[2].position == SIZE_MAX) return;  // equal prefixes that have ended: nothing to order
      begin = parts[2].begin;
      end = parts[2].end;
      position = parts[2].position;
    }
  }

  // The first position from `from` on at which a string of [begin, end) has another key than the
  // first, or SIZE_MAX when they all agree to their end; every string has a character before from.
  // One memcmp per string, each only up to the nearest difference found so far, passes over a prefix
  // the whole range shares instead of one partition per character.
  size_t FirstDifferingPosition(size_t begin, size_t end, size_t from) const {
    const AnsiString& first = strings_[begin];
    const size_t firstLength = PrefixLength(first, depth_);
    size_t nearest = SIZE_MAX;
    for (size_t i = begin + 1; i < end; ++i) {
      const AnsiString& s = strings_[i];
      const size_t length = PrefixLength(s, depth_);
      const size_t both = std::min({length, firstLength, nearest});
      const size_t same = from + FirstDifference(s.Data() + from, first.Data() + from, both - from);
      // Agreeing up to the end of the shorter, they differ there if only one ends.
      if (same < both)
        nearest = same;
      else if (both < nearest && length != firstLength)
        nearest = both;
    }
    return nearest;
  }

  // Three-way split by the key at position: keys below the pivot, then equal, then above. Equal keys
  // are first gathered at both ends and swapped into the middle afterwards.
  std::pair<size_t, size_t> Partition(size_t begin, size_t end, size_t position, int pivot) {
    size_t a = begin + 1, b = begin + 1, c = end - 1, d = end - 1;
    for (;;) {
      int key;
      while (b <= c && (key = Key(b, position)) <= pivot) {
        if (key == pivot) Swap(a++, b);
        ++b;
      }
      while (b <= c && (key = Key(c, position)) >= pivot) {
        if (key == pivot) Swap(c, d--);
        --c;
      }
      if (b > c) break;
      Swap(b++, c--);
    }
    const size_t leftEquals = std::min(a - begin, b - a);
    SwapRanges(begin, b - leftEquals, leftEquals);
    const size_t rightEquals = std::min(d - c, end - 1 - d);
    SwapRanges(b, end - rightEquals, rightEquals);
    return {begin + (b - a), end - (d - c)};
  }

  void SwapRanges(size_t a, size_t b, size_t count) {
    for (size_t k = 0; k < count; ++k) Swap(a + k, b + k);
  }

  bool Before(size_t a, size_t b, size_t position) const {
    for (;; ++position) {
      const int ka = Key(a, position), kb = Key(b, position);
      if (ka != kb) return ka < kb;
      if (IsEnd(ka)) return false;
    }
  }

  void InsertionSort(size_t begin, size_t end, size_t position) {
    for (size_t i = begin + 1; i < end; ++i) {
      for (size_t j = i; j > begin && Before(j, j - 1, position); --j) Swap(j, j - 1);
    }
  }

  std::vector<AnsiString>& strings_;
  const int32_t depth_;
  const bool ascending_;
};

// What the parallel sort moves: the prefix and where its string is. The strings themselves stay put,
// since copying one on several threads at once would race on its reference count.
struct PrefixKey {
  const char* chars;
  size_t length;
  int32_t place;
};

bool KeyBefore(const PrefixKey& a, const PrefixKey& b) {
  const int c = std::memcmp(a.chars, b.chars, std::min(a.length, b.length));
  return c != 0 ? c < 0 : a.length < b.length;
}

}  // namespace

int ComparePrefixBytes(const AnsiString& a, const AnsiString& b, int32_t depth) {
  const size_t la = PrefixLength(a, depth);
  const size_t lb = PrefixLength(b, depth);
  const int c = std::memcmp(a.Data(), b.Data(), std::min(la, lb));
  if (c != 0) return c;
  return la < lb ? -1 : (la > lb ? 1 : 0);
}

void StdSortByPrefix(TStringList& list, const SortKey& key) {
  SortByPrefix(list, key, [](auto& strings, auto less) { std::sort(strings.begin(), strings.end(), less); });
}

void StdStableSortByPrefix(TStringList& list, const SortKey& key) {
  SortByPrefix(list, key,
               [](auto& strings, auto less) { std::stable_sort(strings.begin(), strings.end(), less); });
}

void MultikeyQuickSort(TStringList& list, const SortKey& key) {
  std::vector<AnsiString> strings = TakeStrings(list);
  MultikeySort(strings, key.depth, key.Ascending()).Run();
  PutBack(list, strings);
}

void BoostStringSort(TStringList& list, const SortKey& key) {
  std::vector<AnsiString> strings = TakeStrings(list);
  const auto character = [](const AnsiString& s, size_t offset) {
    return static_cast<unsigned char>(s.Code(static_cast<int32_t>(offset)));
  };
  const int32_t depth = key.depth;
  const auto length = [depth](const AnsiString& s) { return PrefixLength(s, depth); };
  if (key.Ascending()) {
    boost::sort::spreadsort::string_sort(
        strings.begin(), strings.end(), character, length,
        [depth](const AnsiString& a, const AnsiString& b) { return ComparePrefixBytes(a, b, depth) < 0; });
  } else {
    boost::sort::spreadsort::reverse_string_sort(
        strings.begin(), strings.end(), character, length,
        [depth](const AnsiString& a, const AnsiString& b) { return ComparePrefixBytes(b, a, depth) < 0; });
  }
  PutBack(list, strings);
}

void ParallelStdSort(TStringList& list, const SortKey& key) {
  std::vector<PrefixKey> keys;
  keys.reserve(static_cast<size_t>(list.Count()));
  for (int32_t i = 0; i < list.Count(); ++i) {
    const AnsiString& s = list.Get(i);
    keys.push_back({s.Data(), PrefixLength(s, key.depth), i});
  }
  if (key.Ascending()) {
    std::sort(std::execution::par, keys.begin(), keys.end(), KeyBefore);
  } else {
    std::sort(std::execution::par, keys.begin(), keys.end(),
              [](const PrefixKey& a, const PrefixKey& b) { return KeyBefore(b, a); });
  }
  std::vector<AnsiString> strings = TakeStrings(list);
  for (const PrefixKey& sorted : keys) list.Add(std::move(strings[static_cast<size_t>(sorted.place)]));
}

void ParallelStdSortOnThreads(TStringList& list, const SortKey& key, unsigned threads) {
  tbb::task_arena arena(static_cast<int>(std::max(threads, 1u)));
  arena.execute([&] { ParallelStdSort(list, key); });
}

}  // namespace ombrelis
