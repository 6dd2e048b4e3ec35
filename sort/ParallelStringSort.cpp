#include "sort/ParallelStringSort.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "sort/FirstDifference.h"
#include "system/TaskPool.h"

namespace ombrelis {

namespace {

constexpr int kWordBytes = 8;
// Groups this small are sorted by insertion on their words, which costs less than one distribution.
constexpr size_t kInsertionItems = 64;
// A group at least this large is a task of its own, which another thread may take.
constexpr size_t kSpawnItems = 4096;
// A group is split by several threads at once from this size on, or from a share of the list.
constexpr size_t kLeastParallelItems = 1 << 16;
constexpr size_t kLeastBlockItems = 1 << 14;
constexpr size_t kBlocksPerThread = 4;
// A group this large is split on two bytes at once rather than one.
constexpr size_t kWideDigitItems = 1 << 17;
constexpr size_t kPrefetchDistance = 16;
// Gathering the handles does so little for each that it must ask for them further ahead.
constexpr size_t kGatherDistance = 64;
// The smallest page the system maps: touching one byte in each faults in all the memory.
constexpr size_t kPageBytes = 4096;
// Fewer strings than this for each thread would cost more in starting threads than they save.
constexpr int32_t kLeastItemsPerThread = 1 << 13;
// Where strings that agree on every character that counts first differ.
constexpr int64_t kNoDifference = INT64_MAX;

// One string of the list: eight of its characters from its group's offset on, the first in the
// highest byte (so that comparing words compares the characters), and where the string is. Packed,
// twelve bytes rather than sixteen: every pass over the items moves a quarter less memory.
struct __attribute__((packed)) Item {
  uint64_t word;
  uint32_t index;
};
static_assert(sizeof(Item) == 12 && sizeof(Item) >= sizeof(AnsiString));

// A run of items that agree on every character before offset, and on the bytes of their words before
// byte, held in the items or in the spare items; longer tells that some of them may have characters
// that count past offset + 8.
struct Group {
  size_t begin;
  size_t end;
  int64_t offset;
  int byte;
  bool longer;
  bool inSpare;
  size_t level;  // of the sort's levels, the one that the words come from
  size_t Size() const { return end - begin; }
};

// What the sort reads of each entry at one of its levels.
struct Level {
  const AnsiString* strings;
  const KeySpan* spans;  // none: the whole strings
  const uint8_t* table;  // none: the bytes as they stand
  int32_t depth;
  bool descending;
  bool beginsWithKeyBefore;
};

// Storage for items, left uninitialised; the spare items' storage also receives the sorted handles.
struct ItemStorage {
  explicit ItemStorage(size_t count) : items(static_cast<Item*>(::operator new(count * sizeof(Item)))) {}
  ~ItemStorage() { ::operator delete(items); }
  ItemStorage(const ItemStorage&) = delete;
  ItemStorage& operator=(const ItemStorage&) = delete;
  Item* const items;
};

class Sorter {
 public:
  // Sorts by the levels, each as long as count; Run then puts the entries given it (as many each) in
  // their order.
  Sorter(std::span<const SortLevel> levels, size_t count, unsigned threads)
      : levels_(LevelsOf(levels)),
        count_(count),
        pool_(threads),
        parallelItems_(std::max(kLeastParallelItems, count_ / (4 * pool_.Threads()))),
        items_(count_),
        spare_(count_) {}

  // Entries of the keys themselves come last: the sort reads the keys where they were until then.
  void Run(std::initializer_list<AnsiString*> moved) {
    const Group all{0, count_, 0, 0, MakeItems(), false, 0};
    if (pool_.Threads() == 1) {
      SortGroup(all);
    } else {
      pool_.Spawn([this, all] { SortGroup(all); });
      pool_.RunAll();
    }
    for (AnsiString* const entries : moved) Reorder(entries);
  }

 private:
  static std::vector<Level> LevelsOf(std::span<const SortLevel> levels) {
    std::vector<Level> made;
    for (const SortLevel& level : levels)
      made.push_back({level.strings->Entries(), level.spans, level.table,
                      std::max(level.key.depth, made.empty() ? 1 : 0), !level.key.Ascending(),
                      level.beginsWithKeyBefore});
    return made;
  }

  // The characters of entry index at a level: its key's, from the first.
  static const char* CharsOf(const Level& level, uint32_t index) {
    const char* const chars = level.strings[index].Data();
    return level.spans ? chars + level.spans[index].start : chars;
  }

  // The characters that count in entry index at a level: up to its key's end or the depth, whichever
  // comes first.
  static int64_t Limit(const Level& level, uint32_t index) {
    const int64_t length = level.spans ? int64_t{level.spans[index].length} : level.strings[index].Length();
    return std::min<int64_t>(length, level.depth);
  }

  static uint8_t CodeOf(const Level& level, char c) {
    const auto code = static_cast<uint8_t>(c);
    return level.table ? level.table[code] : code;
  }

  // Each of the word's bytes read through the table.
  static uint64_t Translated(uint64_t word, const uint8_t* table) {
    uint64_t translated = 0;
    for (int shift = 0; shift < 64; shift += 8) translated |= uint64_t{table[(word >> shift) & 0xFF]} << shift;
    return translated;
  }

  // The eight characters of entry index at a level from offset on, code 0 past its limit, inverted for
  // a descending order so that a smaller word always comes first.
  static uint64_t WordAt(const Level& level, uint32_t index, int64_t offset) {
    const char* const chars = CharsOf(level, index) + offset;
    const int64_t available = Limit(level, index) - offset;
    uint64_t word = 0;
    if (available >= kWordBytes) {
      std::memcpy(&word, chars, sizeof word);
      word = __builtin_bswap64(word);
      if (level.table) word = Translated(word, level.table);
    } else {
      for (int64_t i = 0; i < std::min<int64_t>(available, kWordBytes); ++i)
        word |= uint64_t{CodeOf(level, chars[i])} << (56 - 8 * i);
    }
    return level.descending ? ~word : word;
  }

  Item* ItemsOf(const Group& group) const { return group.inSpare ? spare_.items : items_.items; }
  Item* OtherItemsOf(const Group& group) const { return group.inSpare ? items_.items : spare_.items; }

  size_t BlockCount(size_t items) const {
    if (pool_.Threads() == 1 || items < parallelItems_) return 1;
    return std::clamp<size_t>(items / kLeastBlockItems, 1, kBlocksPerThread * pool_.Threads());
  }

  static size_t BlockStart(size_t begin, size_t end, size_t blocks, size_t k) {
    return begin + (end - begin) / blocks * k + std::min(k, (end - begin) % blocks);
  }

  // Calls work(k, begin, end) on consecutive blocks k of [begin, end), on several threads when
  // there is more than one block.
  template <typename Work>
  void ForBlocks(size_t begin, size_t end, size_t blocks, const Work& work) {
    if (blocks == 1) {
      work(0, begin, end);
      return;
    }
    pool_.ParallelFor(blocks, [&](size_t k) {
      work(k, BlockStart(begin, end, blocks, k), BlockStart(begin, end, blocks, k + 1));
    });
  }

  // What a pass that loads a group's words finds: whether any string has characters past them, and,
  // when asked, the first position from them on at which a string differs from the group's first
  // (kNoDifference when none).
  struct Loaded {
    bool longer;
    int64_t differing;
  };

  // Loads the words at the group's offset. Finding the difference as well costs nothing more where
  // the words differ; where a block's words all agree with the first's, its strings are compared
  // with the first from there on, each only up to the nearest difference the block has found, so
  // that no character is read twice.
  template <bool kFindDifference>
  Loaded LoadWords(const Group& group) {
    const size_t blocks = BlockCount(group.Size());
    std::vector<Loaded> found(blocks);
    Item* const items = ItemsOf(group);
    const int64_t offset = group.offset;
    const Level& level = levels_[group.level];
    const uint32_t first = items[group.begin].index;
    const uint64_t firstWord = WordAt(level, first, offset);
    const bool firstLonger = Limit(level, first) > offset + kWordBytes;
    ForBlocks(group.begin, group.end, blocks, [&](size_t k, size_t begin, size_t end) {
      // Kept in registers and stored once: the blocks' results share a cache line.
      bool anyLonger = false;
      uint64_t differing = 0;
      for (size_t i = begin; i < end; ++i) {
        if (i + kPrefetchDistance < end)
          __builtin_prefetch(CharsOf(level, items[i + kPrefetchDistance].index) + offset);
        const uint64_t word = WordAt(level, items[i].index, offset);
        items[i].word = word;
        anyLonger |= Limit(level, items[i].index) > offset + kWordBytes;
        differing |= word ^ firstWord;
      }
      int64_t nearest = kNoDifference;
      // Strings with the first's word and nothing past it, when the first has nothing past it
      // either, agree with it wholly.
      if constexpr (kFindDifference) {
        if (differing != 0)
          nearest = offset + __builtin_clzll(differing) / 8;
        else if (anyLonger || firstLonger)
          nearest = DifferenceBeyondWords(group, std::max(begin, group.begin + 1), end);
      }
      found[k] = {anyLonger, nearest};
    });
    Loaded all{false, kNoDifference};
    for (const Loaded& block : found)
      all = {all.longer || block.longer, std::min(all.differing, block.differing)};
    return all;
  }

  // The first position past the words at the group's offset at which a string from begin to end
  // differs from the group's first, or kNoDifference.
  int64_t DifferenceBeyondWords(const Group& group, size_t begin, size_t end) const {
    const Item* const items = ItemsOf(group);
    const Level& level = levels_[group.level];
    const uint32_t first = items[group.begin].index;
    const int64_t from = group.offset + kWordBytes;
    int64_t nearest = kNoDifference;
    for (size_t i = begin; i < end; ++i) {
      if (i + kPrefetchDistance < end)
        __builtin_prefetch(CharsOf(level, items[i + kPrefetchDistance].index) + from);
      nearest = DifferenceBefore(level, items[i].index, first, from, nearest);
    }
    return nearest;
  }

  // The first items, in list order; returns whether any string has characters past its first word.
  // When several threads split the whole list, they also find, on the way, what its first split
  // needs: the bits in which the words differ and the counts of their first bytes.
  bool MakeItems() {
    const size_t blocks = BlockCount(count_);
    std::vector<char> longer(blocks, 0);
    std::vector<uint64_t> differing(blocks, 0);
    if (blocks > 1) firstByteCounts_ = std::make_unique<ByteCounts[]>(blocks);
    const Level& level = levels_.front();
    const uint64_t firstWord = WordAt(level, 0, 0);
    ForBlocks(0, count_, blocks, [&](size_t k, size_t begin, size_t end) {
      uint64_t bits = 0;
      // Kept in a register and stored once: the blocks' flags share a cache line.
      bool anyLonger = false;
      for (size_t i = begin; i < end; ++i) {
        if (i + kPrefetchDistance < end) level.strings[i + kPrefetchDistance].Prefetch();
        const auto index = static_cast<uint32_t>(i);
        const uint64_t word = WordAt(level, index, 0);
        items_.items[i] = {word, index};
        bits |= word ^ firstWord;
        anyLonger |= Limit(level, index) > kWordBytes;
      }
      longer[k] = anyLonger;
      differing[k] = bits;
      TouchSpare(begin, end);
      if (blocks > 1) {
        ByteCounts& count = firstByteCounts_[k];
        for (size_t i = begin; i < end; ++i) ++count[items_.items[i].word >> 56];
      }
    });
    for (const uint64_t bits : differing) listDiffering_ |= bits;
    return std::find(longer.begin(), longer.end(), 1) != longer.end();
  }

  // Writes a byte on every page of the spare items from begin to end. Left to the first
  // distribution, whose writes scatter, the pages would fault in one at a time in random order;
  // here each thread faults in its own part, in order, while the others do theirs.
  void TouchSpare(size_t begin, size_t end) {
    auto* const last = reinterpret_cast<char*>(spare_.items + end);
    for (auto* byte = reinterpret_cast<char*>(spare_.items + begin); byte < last;
         byte = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(byte) | (kPageBytes - 1)) + 1))
      *byte = 0;
  }

  // Puts entries in the order of the items by their handles alone: copied in sorted order into the
  // spare items' storage, which is free by then, and copied back; the items stay, for other entries.
  // A handle is one pointer that holds no address of itself, and each lands in exactly one place, so
  // copying its bytes moves it: no reference count changes and no string is touched.
  void Reorder(AnsiString* const entries) {
    static_assert(sizeof(AnsiString) == sizeof(void*));
    auto* const sorted = reinterpret_cast<char*>(spare_.items);
    const size_t blocks = BlockCount(count_);
    ForBlocks(0, count_, blocks, [&](size_t, size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) {
        if (i + kGatherDistance < end) __builtin_prefetch(entries + items_.items[i + kGatherDistance].index);
        std::memcpy(sorted + i * sizeof(AnsiString), entries + items_.items[i].index, sizeof(AnsiString));
      }
    });
    ForBlocks(0, count_, blocks, [&](size_t, size_t begin, size_t end) {
      std::memcpy(static_cast<void*>(entries + begin), sorted + begin * sizeof(AnsiString),
                  (end - begin) * sizeof(AnsiString));
    });
  }

  // Sorts one group and every group it splits into, on this thread except for the large parts,
  // which become tasks. Pending groups wait on a stack of their own instead of in a recursion.
  void SortGroup(const Group& first) {
    std::vector<Group> pending{first};
    while (!pending.empty()) {
      const Group group = pending.back();
      pending.pop_back();
      Refine(group, pending);
    }
  }

  void Refine(Group group, std::vector<Group>& pending) {
    for (;;) {
      // Every word is the same: what follows them decides, or nothing does and the group keeps its
      // order, the order its strings came in.
      if (group.byte >= kWordBytes) {
        if (group.longer && SkipSharedPrefix(group)) continue;
        if (NextLevel(group)) continue;
        BringBack(group);
        return;
      }
      if (group.Size() <= kInsertionItems) {
        BringBack(group);
        InsertionSort(group);
        FollowTies(group, pending);
        return;
      }
      if (Split(group, pending)) return;
    }
  }

  // For a group whose words all agree: loads the words that follow them, and finds in the same pass
  // the first character at which one of its strings differs from its first, however far; when that
  // is past the words just loaded, the words are loaded again from there. One or two passes over the
  // strings rather than one per eight characters. Returns false when its strings agree on every
  // character that counts.
  bool SkipSharedPrefix(Group& group) {
    group.offset += kWordBytes;
    const Loaded loaded = LoadWords<true>(group);
    if (loaded.differing == kNoDifference) return false;
    if (loaded.differing < group.offset + kWordBytes) {
      group.byte = static_cast<int>(loaded.differing - group.offset);
      group.longer = loaded.longer;
      return true;
    }
    group.offset = loaded.differing;
    group.byte = 0;
    group.longer = LoadWords<false>(group).longer;
    return true;
  }

  // For a group whose strings tie on every character at its level: on to the next level, its words
  // loaded from its start, or past the tied key where its strings begin with it; false at the last
  // level.
  bool NextLevel(Group& group) {
    if (group.level + 1 == levels_.size()) return false;
    const Level& tied = levels_[group.level];
    ++group.level;
    group.offset = levels_[group.level].beginsWithKeyBefore ? Limit(tied, ItemsOf(group)[group.begin].index) : 0;
    group.byte = 0;
    group.longer = LoadWords<false>(group).longer;
    return true;
  }

  // The first position from `from` on and before bound at which entries a and b differ at a level,
  // each counting as padded with code 0 past its limit; bound when there is none. Where a table reads
  // the bytes, bytes that differ may still read the same.
  static int64_t DifferenceBefore(const Level& level, uint32_t a, uint32_t b, int64_t from, int64_t bound) {
    const char* const charsA = CharsOf(level, a);
    const char* const charsB = CharsOf(level, b);
    const int64_t limitA = Limit(level, a);
    const int64_t limitB = Limit(level, b);
    const int64_t bothEnd = std::clamp(std::min(limitA, limitB), from, bound);
    for (int64_t position = from; position < bothEnd; ++position) {
      position += static_cast<int64_t>(
          FirstDifference(charsA + position, charsB + position, static_cast<size_t>(bothEnd - position)));
      if (position < bothEnd && CodeOf(level, charsA[position]) != CodeOf(level, charsB[position]))
        return position;
    }
    // Past the shorter's limit, the longer's characters against the padding.
    const char* const longer = limitA > limitB ? charsA : charsB;
    const int64_t longerEnd = std::min(std::max(limitA, limitB), bound);
    for (int64_t position = bothEnd; position < longerEnd; ++position)
      if (CodeOf(level, longer[position]) != 0) return position;
    return bound;
  }

  // Distributes the group on its next one or two bytes; when all its words agree on them, returns
  // false instead, with the group's byte moved on to the first in which they differ.
  bool Split(Group& group, std::vector<Group>& pending) {
    // Only the whole list, split first, finds its counts made.
    if (firstByteCounts_) return Distribute<8>(group, pending, std::move(firstByteCounts_), listDiffering_);
    // Two bytes at once save a pass, but their counts are too many to keep per block.
    if (group.Size() >= kWideDigitItems && group.byte < kWordBytes - 1 && BlockCount(group.Size()) == 1)
      return Distribute<16>(group, pending);
    return Distribute<8>(group, pending);
  }

  // Moves a group whose order is final from the spare items to its place in the items.
  void BringBack(Group& group) {
    if (!group.inSpare) return;
    const size_t blocks = BlockCount(group.Size());
    ForBlocks(group.begin, group.end, blocks, [&](size_t, size_t begin, size_t end) {
      std::copy(spare_.items + begin, spare_.items + end, items_.items + begin);
    });
    group.inSpare = false;
  }

  void InsertionSort(const Group& group) {
    Item* const items = items_.items;
    for (size_t i = group.begin + 1; i < group.end; ++i) {
      const Item item = items[i];
      size_t j = i;
      for (; j > group.begin && items[j - 1].word > item.word; --j) items[j] = items[j - 1];
      items[j] = item;
    }
  }

  // After sorting a group on its words: the runs that tie on them go on past them.
  void FollowTies(const Group& group, std::vector<Group>& pending) {
    if (!group.longer && group.level + 1 == levels_.size()) return;
    const Item* const items = items_.items;
    for (size_t begin = group.begin; begin < group.end;) {
      size_t end = begin + 1;
      while (end < group.end && items[end].word == items[begin].word) ++end;
      if (end - begin > 1)
        pending.push_back({begin, end, group.offset, kWordBytes, group.longer, false, group.level});
      begin = end;
    }
  }

  // Counts the digits at shift in each block of the group; returns the bits in which its words
  // differ from its first, found in the same pass.
  template <int kDigitBits, typename Counts>
  uint64_t CountDigits(const Group& group, int shift, size_t blocks, Counts* counts) {
    const Item* const items = ItemsOf(group);
    const uint64_t first = items[group.begin].word;
    std::vector<uint64_t> bits(blocks, 0);
    ForBlocks(group.begin, group.end, blocks, [&](size_t k, size_t begin, size_t end) {
      Counts& count = counts[k];
      uint64_t differing = 0;
      for (size_t i = begin; i < end; ++i) {
        const uint64_t word = items[i].word;
        ++count[(word >> shift) & ((size_t{1} << kDigitBits) - 1)];
        differing |= word ^ first;
      }
      bits[k] = differing;
    });
    uint64_t differing = 0;
    for (const uint64_t b : bits) differing |= b;
    return differing;
  }

  // A stable distribution of the group on the digit at its byte, into the other items; or, when all
  // its words have the same digit there, none, and false with the group's byte moved on to the first
  // in which they differ. counted and differing: the digits' counts per block and the bits in which
  // the words differ from the first, when they are known already.
  template <int kDigitBits>
  bool Distribute(Group& group, std::vector<Group>& pending,
                  std::unique_ptr<std::array<uint32_t, size_t{1} << kDigitBits>[]> counted = nullptr,
                  uint64_t differing = 0) {
    using Counts = std::array<uint32_t, size_t{1} << kDigitBits>;
    constexpr int kDigitBytes = kDigitBits / 8;
    const int shift = 64 - 8 * (group.byte + kDigitBytes);
    const size_t blocks = BlockCount(group.Size());
    const bool known = counted != nullptr;
    const std::unique_ptr<Counts[]> counts = known ? std::move(counted) : std::make_unique<Counts[]>(blocks);
    if (!known) differing = CountDigits<kDigitBits>(group, shift, blocks, counts.get());
    const int firstDiffering = differing == 0 ? kWordBytes : __builtin_clzll(differing) / 8;
    if (firstDiffering >= group.byte + kDigitBytes) {
      group.byte = firstDiffering;
      return false;
    }
    const std::vector<uint32_t> runStarts = Scatter<kDigitBits>(group, shift, blocks, counts.get());
    Group part = group;
    part.byte += kDigitBytes;
    part.inSpare = !group.inSpare;
    for (size_t digit = 0; digit + 1 < runStarts.size(); ++digit) {
      part.begin = runStarts[digit];
      part.end = runStarts[digit + 1];
      HandOut(part, pending);
    }
    return true;
  }

  // Moves the group's items into the other items by their digits at shift, given the digits' counts
  // per block; returns where each digit's run starts, and after the last where the group ends.
  template <int kDigitBits, typename Counts>
  std::vector<uint32_t> Scatter(const Group& group, int shift, size_t blocks, Counts* counts) {
    constexpr size_t kDigits = size_t{1} << kDigitBits;
    // Each block's part of a digit's run comes after the parts of the blocks before it.
    std::vector<uint32_t> runStarts(kDigits + 1);
    auto position = static_cast<uint32_t>(group.begin);
    for (size_t digit = 0; digit < kDigits; ++digit) {
      runStarts[digit] = position;
      for (size_t k = 0; k < blocks; ++k) position += std::exchange(counts[k][digit], position);
    }
    runStarts[kDigits] = position;
    const Item* const from = ItemsOf(group);
    Item* const to = OtherItemsOf(group);
    ForBlocks(group.begin, group.end, blocks, [&](size_t k, size_t begin, size_t end) {
      Counts& next = counts[k];
      for (size_t i = begin; i < end; ++i) to[next[(from[i].word >> shift) & (kDigits - 1)]++] = from[i];
    });
    return runStarts;
  }

  // A part of a distributed group: a task of its own when large, else left for this thread.
  void HandOut(Group part, std::vector<Group>& pending) {
    if (part.Size() == 0) return;
    if (part.Size() == 1)
      BringBack(part);
    else if (part.Size() >= kSpawnItems && pool_.Threads() > 1)
      pool_.Spawn([this, part] { SortGroup(part); });
    else
      pending.push_back(part);
  }

  const std::vector<Level> levels_;  // their strings in place until Run moves them
  const size_t count_;
  TaskPool pool_;
  const size_t parallelItems_;
  ItemStorage items_;
  ItemStorage spare_;
  using ByteCounts = std::array<uint32_t, 256>;
  // What MakeItems finds of the whole list for its first split.
  uint64_t listDiffering_ = 0;
  std::unique_ptr<ByteCounts[]> firstByteCounts_;  // when several threads split it
};

unsigned ThreadsWorthwhile(const TStringList& list, unsigned threads) {
  return std::clamp(threads, 1u, static_cast<unsigned>(std::max(1, list.Count() / kLeastItemsPerThread)));
}

}  // namespace

void ParallelStringSort(TStringList& list, const SortKey& key, unsigned threads) {
  if (list.Count() < 2) return;
  const SortLevel level{.strings = &list, .key = key};
  Sorter({&level, 1}, static_cast<size_t>(list.Count()), ThreadsWorthwhile(list, threads)).Run({list.Entries()});
}

void ParallelSortAlong(TStringList& keys, TStringList& list, const SortKey& key, unsigned threads,
                       AlongKeys keysAfter) {
  if (keys.Count() != list.Count())
    throw std::invalid_argument("a list sorted along keys has as many entries");
  if (list.Count() < 2) return;
  const SortLevel level{.strings = &keys, .key = key};
  Sorter sorter({&level, 1}, static_cast<size_t>(keys.Count()), ThreadsWorthwhile(keys, threads));
  if (keysAfter == AlongKeys::kSortedToo)
    sorter.Run({list.Entries(), keys.Entries()});
  else
    sorter.Run({list.Entries()});
}

void ParallelSortByLevels(TStringList& list, std::span<const SortLevel> levels, unsigned threads) {
  for (const SortLevel& level : levels) {
    if (level.strings->Count() != list.Count())
      throw std::invalid_argument("each level of a sort has a string for every entry");
  }
  if (list.Count() < 2 || levels.empty()) return;
  Sorter(levels, static_cast<size_t>(list.Count()), ThreadsWorthwhile(list, threads)).Run({list.Entries()});
}

void ParallelStringSortAllCores(TStringList& list, const SortKey& key) {
  ParallelStringSort(list, key, AvailableCores());
}

}  // namespace ombrelis
