// A copy of the tool built only for the tests. It offers sorts that are wrong on purpose, to show
// that the bench's verification catches each kind of fault and that every failure reaches the user
// as one line, and a stack margin small enough that a deep recursion would overflow it unless the
// stack is sized for the input.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <iostream>
#include <span>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/Cli.h"
#include "filesort/LocaleSortAlgorithm.h"
#include "sort/PeerSorts.h"
#include "system/HugePageHeap.h"

using namespace ombrelis;

namespace {

// The bucket string sort, through its entry in the table.
void BucketSort(TStringList& list, const SortKey& key) { AlgorithmTable().Find("ombrelis")->sort(list, key); }

// Sorted, then the first two strings exchanged.
void SortThenSwapFirstTwo(TStringList& list, const SortKey& key) {
  BucketSort(list, key);
  if (list.Count() < 2) return;
  const AnsiString first = list.Get(0);
  list.Put(0, list.Get(1));
  list.Put(1, first);
}

// Sorted, then the second string replaced by a copy of the first: still in order, but one string lost.
void SortThenDuplicateFirst(TStringList& list, const SortKey& key) {
  BucketSort(list, key);
  if (list.Count() >= 2) list.Put(1, list.Get(0));
}

// In prefix order, but strings that tie come out in the reverse of their input order.
void SortReversingTies(TStringList& list, const SortKey& key) {
  std::vector<AnsiString> strings;
  for (int32_t i = 0; i < list.Count(); ++i) strings.push_back(list.Get(i));
  std::reverse(strings.begin(), strings.end());
  std::stable_sort(strings.begin(), strings.end(), [&](const AnsiString& a, const AnsiString& b) {
    return key.Ascending() ? ComparePrefixBytes(a, b, key.depth) < 0
                           : ComparePrefixBytes(b, a, key.depth) < 0;
  });
  for (int32_t i = 0; i < list.Count(); ++i) list.Put(i, strings[static_cast<size_t>(i)]);
}

// Fails as the standard library does when the system refuses to start a thread.
void SortNeedingARefusedThread(TStringList&, const SortKey&) {
  throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                          "Resource temporarily unavailable");
}

// Fails with a standard exception that carries no French text of its own.
void SortOutOfRange(TStringList&, const SortKey&) { throw std::out_of_range("vector::_M_range_check"); }

// Fails with something that is not an exception class at all.
void SortThrowingANumber(TStringList&, const SortKey&) { throw 42; }

// Sorted, then said on standard error, so that a test can tell whether any sort ran.
void SortAndAnnounce(TStringList& list, const SortKey& key) {
  BucketSort(list, key);
  std::cerr << "tri annoncé\n";
}

// Sorted, every fourth call 400 ms slower than the others: measurements with outliers. On a busy
// machine the quick calls wake late, tens of milliseconds apart; the slow ones must stand out from
// that spread as well, not just from a quiet machine's.
void SortSlowlyNowAndThen(TStringList& list, const SortKey& key) {
  static std::atomic<int> calls{0};
  BucketSort(list, key);
  const bool slow = calls++ % 4 == 3;
  std::this_thread::sleep_for(std::chrono::milliseconds(slow ? 402 : 2));
}

const SortAlgorithm kFaultySorts[] = {
    {"faulty-order", "Faux ordre", SortThenSwapFirstTwo, Ordering::CharacterCodes, true,
     Nesting::PerCharacter, 512},
    {"faulty-loss", "Fausse permutation", SortThenDuplicateFirst, Ordering::CharacterCodes, true,
     Nesting::PerCharacter, 512},
    {"faulty-stability", "Fausse stabilité", SortReversingTies, Ordering::Bytes, true, Nesting::Shallow, 0},
    {"failing-thread", "Fil refusé", SortNeedingARefusedThread, Ordering::Bytes, false, Nesting::Shallow, 0},
    {"failing-range", "Indice hors limites", SortOutOfRange, Ordering::Bytes, false, Nesting::Shallow, 0},
    {"failing-number", "Nombre lancé", SortThrowingANumber, Ordering::Bytes, false, Nesting::Shallow, 0},
    {"announced", "Tri annoncé", SortAndAnnounce, Ordering::CharacterCodes, true, Nesting::PerCharacter, 512},
    {"noisy", "Tri bruité", SortSlowlyNowAndThen, Ordering::CharacterCodes, true, Nesting::PerCharacter, 512},
};

constexpr uint64_t kSmallStackMargin = 256 << 10;

}  // namespace

int main(int argc, char** argv) {
  const std::span<char* const> words(argv, static_cast<size_t>(argc));
  if (GainsFromHugePageHeap(words.subspan(words.empty() ? 0 : 1))) RestartWithHugePageHeap(argv);
  return RunCli(words.subspan(words.empty() ? 0 : 1),
                {AlgorithmTable({LineSortAlgorithms(), kFaultySorts}), kSmallStackMargin});
}
