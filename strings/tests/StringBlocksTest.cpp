/*
 * Exercises StringBlocks, which makes AnsiString values inside blocks of kBlockBytes, together
 * with the lists that hold them and the Recycler that keeps freed blocks for reuse. The lifetime
 * tests note a character address while its string lives, drop the handles by closing a scope or
 * clearing a list, then ask the kernel whether the page is still mapped. The order in which scopes
 * and declarations end is therefore part of what is tested. Under AddressSanitizer the mapping
 * checks are left out and death tests read the freed characters instead.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "strings/StringBlocks.h"
#include "strings/StringList.h"

using namespace ombrelis;

namespace {

std::string TextNumber(int i) { return "chaine-" + std::to_string(i); }

// count strings of the blocks in a list, in the order made.
TStringList MadeList(StringBlocks& blocks, int count) {
  // Entry i holds TextNumber(i), so a later check can work out the expected text from the index
  // alone.
  TStringList list;
  for (int i = 0; i < count; ++i) list.Add(blocks.New(TextNumber(i)));
  return list;
}

// Whether the page holding the address still belongs to the process. Under AddressSanitizer a block
// is a heap block of its own, whose release the sanitizer itself watches (see the death test).
bool PageIsMapped(const void* address) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  unsigned char resident = 0;
  // mincore wants an address on a page boundary, hence the rounding down: with pages of 4096
  // bytes, 10000 becomes 8192. It fails on an unmapped range, so the return value is the answer
  // and the residency byte is ignored.
  return mincore(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) / page * page), 1, &resident) ==
         0;
}

TEST(StringBlocksTest, MakesStringsOfEveryLengthAndByte) {
  StringBlocks blocks;
  std::string bytes;
  for (int code = 0; code < 256; ++code) bytes += static_cast<char>(code);
  const AnsiString all = blocks.New(bytes);
  ASSERT_EQ(all.Length(), 256);
  for (int code = 0; code < 256; ++code) EXPECT_EQ(all.Code(code), code);
  EXPECT_EQ(all.Data()[256], '\0');
  // A zero length, a negative one and a view with a null pointer each give an empty string rather
  // than an error.
  EXPECT_TRUE(blocks.New(0).Length() == 0);
  EXPECT_TRUE(blocks.New(-3).Length() == 0);
  EXPECT_TRUE(blocks.New(std::string_view()).Length() == 0);
  // Longer than a block holds at ease: a string of its own, the same to its user.
  const std::string longText(300'000, 'q');
  const AnsiString longOne = blocks.New(longText);
  EXPECT_EQ(longOne.View(), longText);
  EXPECT_EQ(longOne.Data()[longText.size()], '\0');
}

TEST(StringBlocksTest, StringsFillManyBlocksWithoutOverlapping) {
  StringBlocks blocks;
  // Derived from the block and string sizes, so the strings still spread over several blocks if
  // either size changes.
  const int count = 3 * static_cast<int>(StringBlocks::kBlockBytes / StringBlocks::StringBytes(40));
  std::vector<AnsiString> strings;
  for (int i = 0; i < count; ++i) {
    AnsiString s = blocks.New(40);
    // Neighbours get different letters, so a string reaching into the next one would spoil a text
    // that can be told apart.
    std::fill_n(s.UniqueData(), 40, static_cast<char>('a' + i % 26));
    strings.push_back(std::move(s));
  }
  // Compared only after all are written, because an overlap can damage a string made earlier.
  for (int i = 0; i < count; ++i)
    ASSERT_EQ(strings[i].View(), std::string(40, static_cast<char>('a' + i % 26)));
}

TEST(StringBlocksTest, CopiesShareTheCharactersAndWritingUnshares) {
  StringBlocks blocks;
  const AnsiString original = blocks.New(std::string_view("abc"));
  AnsiString copy = original;
  EXPECT_EQ(copy.Data(), original.Data());
  TStringList box;
  box.Add(original);
  EXPECT_EQ(box.Get(0).Data(), original.Data());
  copy.UniqueData()[0] = 'X';
  EXPECT_EQ(copy.View(), "Xbc");
  EXPECT_EQ(original.View(), "abc");
  EXPECT_EQ(box.Get(0).View(), "abc");
  EXPECT_NE(copy.Data(), original.Data());
}

TEST(StringBlocksTest, SoleStringIsWrittenInPlaceAndResizedApart) {
  StringBlocks blocks;
  AnsiString s = blocks.New(5);
  const AnsiString neighbour = blocks.New(std::string_view("voisin"));
  char* const chars = s.UniqueData();
  std::copy_n("abcde", 5, chars);
  // s is the sole handle, so asking for the length it already has must leave its characters at the
  // same address.
  SetLength(s, 5);
  EXPECT_EQ(s.Data(), chars);
  // Growing must not run over the neighbour made just after. Only the first 5 characters are
  // compared, as the 3 new ones have no promised value.
  SetLength(s, 8);
  EXPECT_EQ(s.View().substr(0, 5), "abcde");
  EXPECT_EQ(s.Length(), 8);
  SetLength(s, 2);
  EXPECT_EQ(s.View(), "ab");
  EXPECT_EQ(neighbour.View(), "voisin");
}

TEST(StringBlocksTest, StringOutlivesItsListAndItsMaker) {
  AnsiString survivor;
  {
    StringBlocks blocks;
    TStringList list = MadeList(blocks, 1000);
    // This adds a handle to entry 517. At the closing brace the list goes first, then the maker,
    // and survivor alone must keep the characters mapped.
    survivor = list.Get(517);
  }
  EXPECT_EQ(survivor.View(), TextNumber(517));
  EXPECT_TRUE(PageIsMapped(survivor.Data()));
}

TEST(StringBlocksTest, ListBoxCopiesKeepTheStringsOfAReleasedList) {
  auto list = std::make_unique<TStringList>();
  {
    StringBlocks blocks;
    *list = MadeList(blocks, 5000);
  }
  TStringList box;
  for (int32_t i = 0; i < list->Count(); ++i) box.Add(list->Get(i));
  // The maker is already gone, so from here on the handles in box are all that hold the 5000
  // strings.
  list.reset();
  for (int32_t i = 0; i < box.Count(); ++i) ASSERT_EQ(box.Get(i).View(), TextNumber(i));
}

// The blocks that hold the strings of a list.
std::set<uintptr_t> BlocksOf(const TStringList& list) {
  std::set<uintptr_t> blocks;
  // Clearing the low bits of a character's address gives the start of its block, which needs
  // blocks aligned to a size that is a power of two. With blocks of 0x10000 bytes, 0x7A1234 would
  // give 0x7A0000.
  for (int32_t i = 0; i < list.Count(); ++i)
    blocks.insert(reinterpret_cast<uintptr_t>(list.Get(i).Data()) & ~(StringBlocks::kBlockBytes - 1));
  return blocks;
}

TEST(StringBlocksTest, RecycledBlocksHoldTheNextStringsAndGoBackWhenReleased) {
  const int count = 3 * static_cast<int>(StringBlocks::kBlockBytes / StringBlocks::StringBytes(250));
  const std::string text(250, 'r');
  // Declared ahead of the lists and makers so that it outlives them and can receive their blocks
  // at each closing brace.
  StringBlocks::Recycler recycler;
  std::set<uintptr_t> former;
  [[maybe_unused]] const char* sample = nullptr;  // checked where blocks are mapped apart
  {
    TStringList list;
    StringBlocks blocks(0, 0, StringBlocks::Pages::Small, &recycler);
    for (int i = 0; i < count; ++i) list.Add(blocks.New(text));
    former = BlocksOf(list);
    sample = list.Get(count / 2).Data();
    // Nothing is kept yet, since the list's strings still occupy their blocks.
    EXPECT_EQ(recycler.KeptBytes(), 0u);
  }
  // Every block of the released list waits, mapped, for the next strings; the reserved ones never
  // used, which have no pages yet, went back.
  EXPECT_EQ(recycler.KeptBytes(), former.size() * StringBlocks::kBlockBytes);
  {
    TStringList list;
    StringBlocks blocks(0, 0, StringBlocks::Pages::Small, &recycler);
    // These texts are far shorter than 250 characters, so the same count fits in the former blocks
    // and no new one should be needed.
    for (int i = 0; i < count; ++i) list.Add(blocks.New(TextNumber(i)));
    const std::set<uintptr_t> reused = BlocksOf(list);
    // std::includes needs both ranges sorted, which std::set provides.
    EXPECT_TRUE(std::includes(former.begin(), former.end(), reused.begin(), reused.end()));
    for (int i = 0; i < count; i += 1001) EXPECT_EQ(list.Get(i).View(), TextNumber(i));
  }
  const uint64_t kept = recycler.KeptBytes();
  // One call gives back exactly one block and returns true; once Release has emptied the recycler,
  // a further call returns false.
  ASSERT_TRUE(recycler.ReleaseOne());
  EXPECT_EQ(recycler.KeptBytes(), kept - StringBlocks::kBlockBytes);
  recycler.Release();
  EXPECT_EQ(recycler.KeptBytes(), 0u);
  EXPECT_FALSE(recycler.ReleaseOne());
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_FALSE(PageIsMapped(sample));
#endif
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(StringBlocksTest, BlockGoesBackToTheSystemWithItsLastString) {
  const char* first = nullptr;
  AnsiString last;
  {
    StringBlocks blocks;
    TStringList list = MadeList(blocks, 100);
    first = list.Get(0).Data();
    // The test counts on 100 short strings fitting in one block, so that holding entry 99 also
    // keeps the page of entry 0 mapped.
    last = list.Get(99);
  }
  EXPECT_TRUE(PageIsMapped(first));
  EXPECT_EQ(last.View(), TextNumber(99));
  last = AnsiString();
  EXPECT_FALSE(PageIsMapped(first));
}

TEST(StringBlocksTest, AssigningOverAListReleasesItsFormerStrings) {
  TStringList list;
  TStringList copy;
  const char* former = nullptr;
  {
    StringBlocks blocks;
    list = MadeList(blocks, 100);
    former = list.Get(0).Data();
    copy = list;
  }
  EXPECT_EQ(copy.Get(0).Data(), former);
  StringBlocks other;
  list = MadeList(other, 3);
  // The assignment dropped the list's handles, but copy still has its own to the former strings.
  EXPECT_TRUE(PageIsMapped(former));
  // Overwrites the last holder of the former strings, so their block must be unmapped as part of
  // this assignment.
  copy = TStringList(list);
  EXPECT_FALSE(PageIsMapped(former));
  EXPECT_EQ(copy.Get(2).View(), TextNumber(2));
}

TEST(StringBlocksTest, ReleasingAShuffledListGivesEveryBlockBack) {
  const int count = 4 * static_cast<int>(StringBlocks::kBlockBytes / StringBlocks::StringBytes(250));
  TStringList list;
  {
    StringBlocks blocks;
    for (int i = 0; i < count; ++i) list.Add(blocks.New(250));
  }
  // One string from the middle of each of the four blocks.
  std::vector<const char*> starts;
  // Takes an index in the middle of each quarter: a count of 400 would give 50, 150, 250 and 350,
  // away from the ends of the blocks.
  for (int k = 0; k < 4; ++k) starts.push_back(list.Get(k * count / 4 + count / 8).Data());
  const AnsiString survivor = list.Get(count / 8 + 1);  // in the first block, beside the first sample
  // Reordered as a sort leaves it, so that consecutive entries lie in different blocks.
  TStringList shuffled;
  std::vector<int32_t> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(11));
  // Take hands over the entry's own handle instead of adding one, so clearing both lists leaves no
  // handle but survivor.
  for (int32_t index : order) shuffled.Add(list.Take(index));
  list.Clear();
  shuffled.Clear();
  EXPECT_TRUE(PageIsMapped(starts.front()));
  // Only the first block is held, by survivor; the three others must be gone although their
  // strings were released in random order.
  for (size_t k = 1; k < starts.size(); ++k) EXPECT_FALSE(PageIsMapped(starts[k])) << "sample " << k;
  EXPECT_EQ(survivor.Length(), 250);
}
#else
TEST(StringBlocksDeathTest, ReadingAStringOfAReleasedBlockIsCaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pointer dangles once the inner scope ends. Reading it through volatile keeps the compiler
  // from dropping the access, so the sanitizer gets to see it.
  EXPECT_DEATH(
      {
        const char* first = nullptr;
        {
          StringBlocks blocks;
          TStringList list = MadeList(blocks, 100);
          first = list.Get(0).Data();
        }
        std::printf("%c\n", *static_cast<const volatile char*>(first));
      },
      "use-after-free");
}

TEST(StringBlocksDeathTest, ReadingAStringOfARecycledBlockIsCaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The recycler outlives the inner scope and keeps the block instead of freeing it, so the
  // expected report is about poisoned memory, not freed memory.
  EXPECT_DEATH(
      {
        StringBlocks::Recycler recycler;
        const char* first = nullptr;
        {
          StringBlocks blocks(0, 0, StringBlocks::Pages::Small, &recycler);
          TStringList list = MadeList(blocks, 100);
          first = list.Get(0).Data();
        }
        std::printf("%c\n", *static_cast<const volatile char*>(first));
      },
      "use-after-poison");
}
#endif

TEST(StringBlocksTest, StringsMadeOnThreadsCanBeReleasedTogetherElsewhere) {
  constexpr int kThreads = 4;
  constexpr int kEach = 20'000;
  std::vector<TStringList> lists(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&lists, t] {
      StringBlocks blocks;
      // Each thread has a maker and a list of its own, so no lock is needed. The number ranges do
      // not meet: thread 1 makes 20000 to 39999.
      for (int i = 0; i < kEach; ++i) lists[t].Add(blocks.New(TextNumber(t * kEach + i)));
    });
  }
  for (std::thread& thread : threads) thread.join();
  TStringList all;
  for (int i = 0; i < kEach; ++i) {
    // Entry i * kThreads + t comes from thread t, so neighbouring entries were made by different
    // makers.
    for (int t = 0; t < kThreads; ++t) all.Add(lists[t].Take(i));
  }
  // Checks thread 1's strings: for i = 997, entry 3989 must hold the text of number 20997.
  for (int i = 0; i < kEach; i += 997) EXPECT_EQ(all.Get(i * kThreads + 1).View(), TextNumber(kEach + i));
  std::vector<const char*> samples;
  for (int32_t i = 0; i < all.Count(); i += 5000) samples.push_back(all.Get(i).Data());
  // Released on two threads at once, each holding strings of every block.
  std::vector<TStringList> halves(2);
  for (int32_t i = 0; i < all.Count(); ++i) halves[i % 2].Add(all.Take(i));
  std::thread other([&halves] { halves[0].Clear(); });
  halves[1].Clear();
  // The join must come before the mapping checks, as the other thread may still be releasing
  // strings until then.
  other.join();
#if !defined(__SANITIZE_ADDRESS__)
  for (const char* sample : samples) EXPECT_FALSE(PageIsMapped(sample));
#endif
}

}  // namespace
