#include "filesort/KeyedSort.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "filesort/FirstOccurrences.h"
#include "strings/StringBlocks.h"
#include "system/HugePageHeap.h"
#include "system/TaskPool.h"

namespace ombrelis {

namespace {

// Lines per range of the loops shared among threads: enough to outweigh a task's cost.
constexpr size_t kBlock = 1 << 14;
// Each thread gets at least this many lines: fewer would cost more to start it than it saves. The
// runs of a sort beyond memory are often only a few times this.
constexpr size_t kLeastParallelLines = 1 << 14;

unsigned ThreadsFor(unsigned asked, size_t lines) {
  const size_t most = std::max<size_t>(1, lines / kLeastParallelLines);
  return static_cast<unsigned>(std::min<size_t>(asked == 0 ? AvailableCores() : asked, most));
}

// Lines per range of a loop that fills a fresh array of entryBytes each: its pages fault in as the loop
// first writes them, and ranges that each cover a whole table of pages (2 MB) keep the threads from
// waiting on one another's faults.
constexpr size_t FreshArrayRange(size_t entryBytes) { return std::max<size_t>(kBlock, (size_t{2} << 20) / entryBytes); }

// How far ahead the loops that read in a scattered order ask for what they will read.
constexpr size_t kPrefetchDistance = 16;

// The list put in a new order: its entry i becomes the line that was at placeOf(i). The handles' bytes
// are copied out and back, as a permutation of the entries may be: no count of references changes,
// and no handle is emptied or released on the way.
template <typename PlaceOf>
void Reorder(TStringList& list, const PlaceOf& placeOf, TaskPool& pool) {
  constexpr size_t kHandle = sizeof(AnsiString);
  char* const entries = reinterpret_cast<char*>(list.Entries());
  const size_t count = static_cast<size_t>(list.Count());
  const std::unique_ptr<char[]> moved(new char[count * kHandle]);
  pool.ParallelForRanges(count, kBlock, [&](size_t begin, size_t end) {
    // The block's places first, then its moves: each loop's reads then stay independent of one
    // another, and the processor overlaps their misses.
    uint32_t places[kBlock];
    for (size_t i = begin; i < end; ++i) places[i - begin] = placeOf(i);
    for (size_t i = begin; i < end; ++i) {
      if (i + kPrefetchDistance < end)
        __builtin_prefetch(entries + places[i + kPrefetchDistance - begin] * kHandle);
      std::memcpy(moved.get() + i * kHandle, entries + size_t{places[i - begin]} * kHandle, kHandle);
    }
  });
  pool.ParallelForRanges(count, kBlock, [&](size_t begin, size_t end) {
    std::memcpy(entries + begin * kHandle, moved.get() + begin * kHandle, (end - begin) * kHandle);
  });
}

// Where the parts of the encoding make their forms: a part takes a set of blocks that no running part
// holds and gives it back when done, so that no more sets end in a partly filled block than threads
// run at once.
class FormBlocks {
 public:
  explicit FormBlocks(StringBlocks::Pages pages) : pages_(pages) {}

  std::unique_ptr<StringBlocks> Take() {
    const std::lock_guard lock(mutex_);
    if (idle_.empty()) return std::make_unique<StringBlocks>(0, 0, pages_);
    std::unique_ptr<StringBlocks> blocks = std::move(idle_.back());
    idle_.pop_back();
    return blocks;
  }

  void GiveBack(std::unique_ptr<StringBlocks> blocks) {
    const std::lock_guard lock(mutex_);
    idle_.push_back(std::move(blocks));
  }

 private:
  const StringBlocks::Pages pages_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<StringBlocks>> idle_;
};

// A form is at most a few bytes longer than its line in most orders, when the line decides last.
constexpr int32_t kFormBytesBeyondLine = 16;
// Huge pages save the system work on many forms, but each set of blocks ends in a partly filled one
// that takes a whole huge page: they are worth it only where the forms fill this many blocks a thread.
constexpr uint64_t kLeastBlocksPerThreadOnHugePages = 8;

StringBlocks::Pages FormPages(const TStringList& list, TaskPool& pool) {
  if (!HugePagesPayForFreshMemory()) return StringBlocks::Pages::Small;
  std::atomic<uint64_t> bytes = 0;
  pool.ParallelForRanges(static_cast<size_t>(list.Count()), kBlock, [&](size_t begin, size_t end) {
    uint64_t blockBytes = 0;
    for (size_t i = begin; i < end; ++i)
      blockBytes += StringBlocks::StringBytes(list.Get(static_cast<int32_t>(i)).Length() + kFormBytesBeyondLine);
    bytes += blockBytes;
  });
  const uint64_t huge = kLeastBlocksPerThreadOnHugePages * pool.Threads() * StringBlocks::kBlockBytes;
  return bytes >= huge ? StringBlocks::Pages::Huge : StringBlocks::Pages::Small;
}

// Each line's form, form i for line i, as encode(line, form) makes it. Returns the longest form's
// length. The forms are packed in large blocks of memory: a heap call per form, on every thread at
// once, would spend more time waiting for the system's memory map than encoding.
template <typename Encode>
int32_t EncodeLines(const TStringList& list, const Encode& encode, TStringList& forms, TaskPool& pool) {
  const size_t count = static_cast<size_t>(list.Count());
  forms.AddEmpty(static_cast<int32_t>(count), &pool);
  FormBlocks memory(FormPages(list, pool));
  // A few parts per thread, so that the threads even out.
  const size_t parts =
      std::max<size_t>(1, std::min<size_t>(pool.Threads() * 4, (count + kBlock - 1) / kBlock));
  std::atomic<int32_t> longest = 0;
  pool.ParallelFor(parts, [&](size_t part) {
    std::string form;
    std::unique_ptr<StringBlocks> blocks = memory.Take();
    int32_t partLongest = 0;
    for (size_t i = count * part / parts, end = count * (part + 1) / parts; i < end; ++i) {
      encode(list.Get(static_cast<int32_t>(i)).View(), form);
      forms.Put(static_cast<int32_t>(i), blocks->New(form));
      partLongest = std::max(partLongest, static_cast<int32_t>(form.size()));
    }
    memory.GiveBack(std::move(blocks));
    for (int32_t seen = longest; seen < partLongest && !longest.compare_exchange_weak(seen, partLongest);) {
    }
  });
  return longest;
}

// Releasing millions of small strings one by one costs more than making them did; a program about
// to end may leave them to the system, as it leaves the lines themselves.
void Release(TStringList& strings, FormRelease release) {
  static std::vector<TStringList>* const kept = new std::vector<TStringList>;
  if (release == FormRelease::kAtExit)
    kept->push_back(std::move(strings));
  else
    strings.Clear();
}

// The strings of a list read one after another where they lie scattered in memory: each read asks for
// one further ahead.
class ScatteredStrings {
 public:
  explicit ScatteredStrings(const TStringList& strings) : strings_(strings) {}
  std::string_view operator()(size_t i) const {
    if (i + kPrefetchDistance < static_cast<size_t>(strings_.Count()))
      strings_.Get(static_cast<int32_t>(i + kPrefetchDistance)).Prefetch();
    return strings_.Get(static_cast<int32_t>(i)).View();
  }

 private:
  const TStringList& strings_;
};

// The list without the lines that marks leaves out (0): each block counts the lines it keeps, then
// moves them to its share of the new list. The lines left out go with the old list.
void KeepMarked(TStringList& list, const std::vector<char>& marks, FormRelease release, TaskPool& pool) {
  const size_t count = static_cast<size_t>(list.Count());
  std::vector<size_t> starts((count + kBlock - 1) / kBlock + 1, 0);
  pool.ParallelForRanges(count, kBlock, [&](size_t begin, size_t end) {
    starts[begin / kBlock + 1] = static_cast<size_t>(std::count(marks.begin() + begin, marks.begin() + end, 1));
  });
  for (size_t block = 1; block < starts.size(); ++block) starts[block] += starts[block - 1];
  TStringList kept;
  kept.AddEmpty(static_cast<int32_t>(starts.back()), &pool);
  AnsiString* const entries = list.Entries();
  pool.ParallelForRanges(count, kBlock, [&](size_t begin, size_t end) {
    auto at = static_cast<int32_t>(starts[begin / kBlock]);
    for (size_t i = begin; i < end; ++i) {
      if (marks[i]) kept.Put(at++, std::move(entries[i]));
    }
  });
  std::swap(list, kept);
  Release(kept, release);
}

// The sorted list without the lines whose forms repeat those of the line before. The forms lie
// scattered in memory, so they are read once each, those ahead asked for early.
void DropRepeats(TStringList& list, const TStringList& forms, FormRelease release, TaskPool& pool) {
  const size_t count = static_cast<size_t>(list.Count());
  std::vector<char> firsts(count);
  const ScatteredStrings formAt(forms);
  pool.ParallelForRanges(count, kBlock, [&](size_t begin, size_t end) {
    std::string_view previous;
    if (begin > 0) previous = formAt(begin - 1);
    for (size_t i = begin; i < end; ++i) {
      const std::string_view form = formAt(i);
      firsts[i] = i == 0 || form != previous;
      previous = form;
    }
  });
  KeepMarked(list, firsts, release, pool);
}

struct PlacedLine {
  std::string_view line;
  uint32_t place;
};

using Before = std::function<bool(const PlacedLine&, const PlacedLine&)>;

// How many of the first k lines of the merge of a and b come from a, ties going to a.
size_t SplitOf(std::span<const PlacedLine> a, std::span<const PlacedLine> b, size_t k, const Before& before) {
  size_t low = k > b.size() ? k - b.size() : 0;
  size_t high = std::min(k, a.size());
  while (true) {
    const size_t i = low + (high - low) / 2;
    const size_t j = k - i;
    if (i > 0 && j < b.size() && before(b[j], a[i - 1]))
      high = i - 1;
    else if (j > 0 && i < a.size() && !before(b[j - 1], a[i]))
      low = i + 1;
    else
      return i;
  }
}

// One round of the merge sort: each pair of neighbouring runs of width lines merged into out, every
// merge cut into pieces of the output that the threads take side by side.
void MergeRound(const std::vector<PlacedLine>& in, std::vector<PlacedLine>& out, size_t width,
                const Before& before, TaskPool& pool) {
  const size_t pairs = (in.size() + 2 * width - 1) / (2 * width);
  const size_t pieces = std::max<size_t>(1, pool.Threads() / pairs);
  pool.ParallelFor(pairs * pieces, [&](size_t task) {
    const size_t begin = task / pieces * 2 * width;
    const size_t middle = std::min(in.size(), begin + width);
    const size_t end = std::min(in.size(), begin + 2 * width);
    const std::span<const PlacedLine> a(in.data() + begin, middle - begin);
    const std::span<const PlacedLine> b(in.data() + middle, end - middle);
    const size_t piece = task % pieces;
    const size_t from = (end - begin) * piece / pieces;
    const size_t to = (end - begin) * (piece + 1) / pieces;
    const size_t i = SplitOf(a, b, from, before);
    const size_t iEnd = SplitOf(a, b, to, before);
    std::merge(a.begin() + static_cast<ptrdiff_t>(i), a.begin() + static_cast<ptrdiff_t>(iEnd),
               b.begin() + static_cast<ptrdiff_t>(from - i), b.begin() + static_cast<ptrdiff_t>(to - iEnd),
               out.begin() + static_cast<ptrdiff_t>(begin + from), before);
  });
}

// Sorted chunks side by side, then merged in pairs. std::stable_sort and std::merge both keep the
// earlier of two equal lines first.
void MergeSort(std::vector<PlacedLine>& lines, const LineOrder& order, TaskPool& pool) {
  const Before before = [&](const PlacedLine& a, const PlacedLine& b) {
    return order.CompareLines(a.line, b.line) < 0;
  };
  const size_t chunk = std::max<size_t>(1, (lines.size() + pool.Threads() - 1) / pool.Threads());
  pool.ParallelFor((lines.size() + chunk - 1) / chunk, [&](size_t c) {
    const auto begin = lines.begin() + static_cast<ptrdiff_t>(c * chunk);
    std::stable_sort(begin, begin + static_cast<ptrdiff_t>(std::min(chunk, lines.size() - c * chunk)),
                     before);
  });
  std::vector<PlacedLine> merged(lines.size());
  for (size_t width = chunk; width < lines.size(); width *= 2) {
    MergeRound(lines, merged, width, before, pool);
    lines.swap(merged);
  }
}

// The lines sorted along their forms (which hold the last resort where the whole lines decide last),
// the repeats dropped where asked.
Repeats SortByForms(TStringList& list, const LineOrder& order, const SortAlgorithm& byteSort,
                    const SortRun& run, FormRelease release, Repeats repeats) {
  TStringList forms;
  SortRun formRun = run;
  {
    // The pool's threads end before the radix sort starts its own: together they stay within the
    // sort's threads.
    TaskPool pool(run.threads);
    formRun.longest = EncodeLines(
        list, [&](std::string_view line, std::string& form) { order.Encode(line, form); }, forms, pool);
  }
  // Dropping the repeats compares neighbouring forms, which are then sorted too.
  const bool dropsRepeats = repeats == Repeats::kDropped;
  RunSortAlong(byteSort, forms, list, SortKey{.ordering = byteSort.ordering}, formRun,
               dropsRepeats ? AlongKeys::kSortedToo : AlongKeys::kLeft);
  if (dropsRepeats) {
    TaskPool pool(run.threads);
    DropRepeats(list, forms, release, pool);
  }
  Release(forms, release);
  return repeats;
}

// Whether a and b read the same in capitals: compared in place, where reading them through the
// order (LineOrder::KeyAsRead) would copy each.
bool SameInCapitals(std::string_view a, std::string_view b, const unsigned char* capitals) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (capitals[static_cast<unsigned char>(a[i])] != capitals[static_cast<unsigned char>(b[i])]) return false;
  }
  return true;
}

Direction DirectionOf(bool descends) { return descends ? Direction::Descending : Direction::Ascending; }

// The whole lines as the last resort reads them; beginsWithKey where they begin with the level
// before's key as it stands.
SortLevel WholeLines(const TStringList& list, const LineOrder& order, bool beginsWithKey = false) {
  return {.strings = &list,
          .key = {Ordering::CharacterCodes, kWholeLine, DirectionOf(order.LastResortDescends())},
          .beginsWithKeyBefore = beginsWithKey};
}

// Where line's key lies in it.
KeySpan SpanOfKey(std::string_view line, const LineOrder& order) {
  const std::string_view key = order.KeyOf(0, line);
  return key.empty() ? KeySpan{0, 0}
                     : KeySpan{static_cast<uint32_t>(key.data() - line.data()), static_cast<uint32_t>(key.size())};
}

// Where each line's key lies in it.
std::unique_ptr<KeySpan[]> KeySpans(const TStringList& list, const LineOrder& order, TaskPool& pool) {
  const size_t count = static_cast<size_t>(list.Count());
  std::unique_ptr<KeySpan[]> spans(new KeySpan[count]);
  pool.ParallelForRanges(count, FreshArrayRange(sizeof(KeySpan)), [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) spans[i] = SpanOfKey(list.Get(static_cast<int32_t>(i)).View(), order);
  });
  return spans;
}

// The sorted list without the lines whose keys, read where they lie, repeat those of the line before.
void DropRepeatedKeys(TStringList& list, const LineOrder& order, FormRelease release, TaskPool& pool) {
  const size_t count = static_cast<size_t>(list.Count());
  const unsigned char* const capitals = order.KeyCapitals();
  const ScatteredStrings lineAt(list);
  std::vector<char> firsts(count);
  pool.ParallelForRanges(count, kBlock, [&](size_t begin, size_t end) {
    std::string_view previous;
    if (begin > 0) previous = order.KeyOf(0, lineAt(begin - 1));
    for (size_t i = begin; i < end; ++i) {
      const std::string_view key = order.KeyOf(0, lineAt(i));
      firsts[i] = i == 0 || !(capitals ? SameInCapitals(previous, key, capitals) : previous == key);
      previous = key;
    }
  });
  KeepMarked(list, firsts, release, pool);
}

// Only the first line of each key, in their order, where many lines repeat a key before them: hashed
// in place, the keys read in capitals where the order reads them so. Returns whether it kept them.
bool KeepFirstOfEachKey(TStringList& list, const LineOrder& order, FormRelease release, TaskPool& pool) {
  // Found as each line is hashed, for the comparisons that follow.
  const std::unique_ptr<KeySpan[]> spans(new KeySpan[static_cast<size_t>(list.Count())]);
  const auto compared = [&](size_t i, std::string& scratch) {
    return order.KeyAsRead(0, list.Get(static_cast<int32_t>(i)).View().substr(spans[i].start, spans[i].length),
                           scratch);
  };
  const HashedKeys keys{.hash =
                            [&](size_t i) -> uint64_t {
                              spans[i] = SpanOfKey(list.Get(static_cast<int32_t>(i)).View(), order);
                              thread_local std::string scratch;
                              return std::hash<std::string_view>()(compared(i, scratch));
                            },
                        .key = compared};
  std::optional<std::vector<char>> firsts = FirstOccurrences(static_cast<size_t>(list.Count()), keys, pool);
  if (firsts) KeepMarked(list, *firsts, release, pool);
  return firsts.has_value();
}

// The lines sorted by their keys read where they lie, no form made: the whole lines then order the
// ties where the order says so. Where the repeats are to be dropped, only the first line of each key
// is kept before the sort, which then has only different keys to order.
Repeats SortByKeyRuns(TStringList& list, const LineOrder& order, const SortAlgorithm& byteSort,
                      const SortRun& run, FormRelease release, Repeats repeats) {
  std::unique_ptr<KeySpan[]> spans;
  bool repeatsLeft = repeats == Repeats::kDropped;
  // A key that is the whole line needs no span: the level reads the whole strings.
  const bool needsSpans = !order.KeyIsWholeLine();
  if (repeatsLeft || needsSpans) {
    TaskPool pool(run.threads);
    if (repeatsLeft) repeatsLeft = !KeepFirstOfEachKey(list, order, release, pool);
    if (needsSpans) spans = KeySpans(list, order, pool);
  }
  const SortLevel levels[] = {
      {.strings = &list,
       .spans = spans.get(),
       .table = order.KeyCapitals(),
       .key = {Ordering::CharacterCodes, kWholeLine, DirectionOf(order.KeyDescends())}},
      WholeLines(list, order, order.KeyLeadsLine())};
  RunSortByLevels(byteSort, list, std::span(levels, order.ComparesWholeLines() ? 2 : 1), run);
  if (repeatsLeft) {
    TaskPool pool(run.threads);
    DropRepeatedKeys(list, order, release, pool);
  }
  return repeats;
}

// How many of a line's first bytes its form carries after its keys, where the whole lines order the
// ties: most lines whose keys tie differ within them, and are then put in order without reading the
// lines again, scattered as they are by then.
constexpr size_t kLineStartInForm = 8;

// Lines looked at first for a key unlike the first line's, before all are.
constexpr size_t kLinesSampledForAlikeKeys = 1024;

// Whether every line's keys tie with the first line's: then they order nothing (-n on text, a column
// that never changes), and the last resort alone decides. A few lines are looked at first, so that
// keys that differ cost next to nothing.
bool KeysAllAlike(const TStringList& list, const LineOrder& order, TaskPool& pool) {
  const size_t count = static_cast<size_t>(list.Count());
  if (count == 0) return true;
  const std::string first = [&] {
    std::string form;
    order.EncodeKeys(list.Get(0).View(), form);
    return form;
  }();
  std::atomic<bool> unlike = false;
  const auto look = [&](size_t begin, size_t end) {
    std::string form;
    for (size_t i = begin; i < end && !unlike.load(std::memory_order_relaxed); ++i) {
      order.EncodeKeys(list.Get(static_cast<int32_t>(i)).View(), form);
      if (form != first) unlike = true;
    }
  };
  look(1, std::min(count, kLinesSampledForAlikeKeys));
  if (!unlike) pool.ParallelForRanges(count, kBlock, look);
  return !unlike;
}

// The lines sorted by the forms of their keys and their lines' first bytes, the whole lines ordering
// the ties: the forms stay short, and no line is copied whole into its own.
void SortByKeyFormsThenLines(TStringList& list, const LineOrder& order, const SortAlgorithm& byteSort,
                             const SortRun& run, FormRelease release) {
  TStringList forms;
  SortRun formRun = run;
  bool alike = false;
  {
    TaskPool pool(run.threads);
    alike = KeysAllAlike(list, order, pool);
    const auto encode = [&](std::string_view line, std::string& form) {
      order.EncodeKeysAndLineStart(line, kLineStartInForm, form);
    };
    if (!alike) formRun.longest = std::max(run.longest, EncodeLines(list, encode, forms, pool));
  }
  if (alike) {
    const SortLevel lines = WholeLines(list, order);
    RunSortByLevels(byteSort, list, {&lines, 1}, run);
    return;
  }
  const SortLevel levels[] = {{.strings = &forms}, WholeLines(list, order)};
  RunSortByLevels(byteSort, list, levels, formRun);
  Release(forms, release);
}

}  // namespace

void Reorder(TStringList& list, const std::vector<uint32_t>& places, TaskPool& pool) {
  Reorder(list, [&](size_t i) { return places[i]; }, pool);
}

Repeats SortKeyed(TStringList& list, bool hasNul, const LineOrder& order, const SortAlgorithm& byteSort,
                  const SortRun& run, FormRelease release, Repeats repeats) {
  if (!order.HasEncoding()) {
    SortKeyedByComparison(list, order, run.threads);
    return Repeats::kKept;
  }
  // The radix sort, as short as the lines' list, is worth no more threads than it.
  SortRun sortRun = run;
  sortRun.threads = ThreadsFor(run.threads, static_cast<size_t>(list.Count()));
  // Where the whole lines decide last (-u without keys), the caller drops the repeats.
  const Repeats asked = order.ComparesWholeLines() ? Repeats::kKept : repeats;
  // Levels read keys and lines padded with code 0, which ties "a" with "a\0": only the forms tell
  // those apart.
  if (!hasNul && byteSort.sortByLevelsOnThreads) {
    if (order.KeyIsRunOfLine()) return SortByKeyRuns(list, order, byteSort, sortRun, release, asked);
    if (order.ComparesWholeLines()) {
      SortByKeyFormsThenLines(list, order, byteSort, sortRun, release);
      return Repeats::kKept;
    }
  }
  return SortByForms(list, order, byteSort, sortRun, release, asked);
}

void SortKeyedByComparison(TStringList& list, const LineOrder& order, unsigned threads) {
  const size_t count = static_cast<size_t>(list.Count());
  TaskPool pool(ThreadsFor(threads, count));
  std::vector<PlacedLine> lines(count);
  pool.ParallelForRanges(count, kBlock, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i)
      lines[i] = {list.Get(static_cast<int32_t>(i)).View(), static_cast<uint32_t>(i)};
  });
  MergeSort(lines, order, pool);
  Reorder(list, [&](size_t i) { return lines[i].place; }, pool);
}

}  // namespace ombrelis
