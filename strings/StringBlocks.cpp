#include "strings/StringBlocks.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>

#include "system/Exceptions.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace ombrelis {

namespace {

// Under AddressSanitizer each block is a heap block of its own, so that the leak checker reports the
// blocks of strings never released, and the bytes of a block that no string holds are poisoned.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
void Poison(const void* at, size_t bytes) { ASAN_POISON_MEMORY_REGION(at, bytes); }
void Unpoison(const void* at, size_t bytes) { ASAN_UNPOISON_MEMORY_REGION(at, bytes); }
#else
constexpr bool kSanitized = false;
void Poison(const void*, size_t) {}
void Unpoison(const void*, size_t) {}
#endif

// A sort reads a string's header and its first characters together; a header at the very end of a
// cache line would cost it two lines per string, so such a string starts on the next line.
constexpr uintptr_t kCacheLineBytes = 64;
char* SkipLineEnd(char* at) {
  const bool atLineEnd = reinterpret_cast<uintptr_t>(at) % kCacheLineBytes == kCacheLineBytes - 8;
  return atLineEnd ? at + 8 : at;
}

// Fresh memory costs the kernel more to hand out than writing strings into it costs: it must clear
// every page, and on a virtual machine the host may have to find the page first. For a large
// reservation made for a known amount of strings, helper threads do that ahead of the strings, each
// taking every few blocks in turn. Reservations that grow as strings come (a reader's) fault in as
// they are written, since several readers at once would each start helpers of their own.
constexpr uint64_t kPrefaultFromBytes = uint64_t{32} << 20;

constexpr uint64_t kFirstReserveBytes = StringBlocks::kBlockBytes;
constexpr uint64_t kLargestGrowingReserveBytes = uint64_t{64} << 20;

// Both unused in sanitized builds, whose blocks come from the heap one at a time.
[[maybe_unused]] uint64_t WholeBlocks(uint64_t bytes) {
  return std::max<uint64_t>(1, (bytes + StringBlocks::kBlockBytes - 1) / StringBlocks::kBlockBytes) *
         StringBlocks::kBlockBytes;
}

// Maps bytes (whole blocks) aligned to a block, on huge pages where asked and the kernel offers them.
[[maybe_unused]] char* MapAligned(uint64_t bytes, StringBlocks::Pages pages) {
  const size_t slack = StringBlocks::kBlockBytes;
  void* mapped = mmap(nullptr, bytes + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw EOutOfMemory();
  auto* start = static_cast<char*>(mapped);
  const auto misalignment = reinterpret_cast<uintptr_t>(start) % StringBlocks::kBlockBytes;
  const size_t head = misalignment == 0 ? 0 : StringBlocks::kBlockBytes - misalignment;
  if (head > 0) munmap(start, head);
  if (slack - head > 0) munmap(start + head + bytes, slack - head);
  if (pages == StringBlocks::Pages::Huge) madvise(start + head, bytes, MADV_HUGEPAGE);
  return start + head;
}

void GiveBack(char* blocks, uint64_t bytes) {
  if (bytes == 0) return;
  if constexpr (kSanitized) {
    Unpoison(blocks, bytes);
    std::free(blocks);
  } else {
    munmap(blocks, bytes);
  }
}

// Strings that went, counted per block and handed to their blocks a few at a time, so that a block's
// counter is not touched once for each of its strings. Slots are set up only as they are used.
template <typename Block, typename DropFunction>
class PendingDrops {
 public:
  explicit PendingDrops(DropFunction drop) : drop_(drop) {}
  ~PendingDrops() {
    for (; used_ != 0; used_ &= used_ - 1) Flush(slots_[std::countr_zero(used_)]);
  }
  PendingDrops(const PendingDrops&) = delete;
  PendingDrops& operator=(const PendingDrops&) = delete;

  void Add(Block* block) {
    const size_t index = reinterpret_cast<uintptr_t>(block) / StringBlocks::kBlockBytes % kSlots;
    Slot& slot = slots_[index];
    const uint64_t bit = uint64_t{1} << index;
    if (!(used_ & bit)) {
      used_ |= bit;
      slot = {block, 0};
    } else if (slot.block != block) {
      Flush(slot);
      slot = {block, 0};
    }
    ++slot.strings;
  }

 private:
  static constexpr size_t kSlots = 64;
  struct Slot {
    Block* block;
    int64_t strings;
  };
  void Flush(const Slot& slot) { drop_(slot.block, slot.strings); }

  DropFunction drop_;
  uint64_t used_ = 0;
  Slot slots_[kSlots];
};

}  // namespace

StringBlocks::StringBlocks(uint64_t expectedBytes, unsigned helpers, Pages pages, Recycler* recycler)
    : nextReserve_(kFirstReserveBytes),
      mostPrefaulters_(std::min(helpers, kMostHelpers)),
      pages_(pages),
      recycler_(recycler) {
  // Each block loses its header and at most one string's worth at its end; a few strings lose no more
  // than their own size, and take no spare block that an address-space limit may not leave room for.
  if (expectedBytes > 0)
    Reserve(expectedBytes + expectedBytes / 64 + std::min(expectedBytes, kBlockBytes), true);
}

StringBlocks::~StringBlocks() {
  StopPrefaulting();
  LeaveBlock();
  GiveBack(reservedNext_, static_cast<uint64_t>(reservedEnd_ - reservedNext_));
}

AnsiString StringBlocks::New(int32_t length) {
  if (length <= 0) return {};
  const size_t bytes = StringBytes(length);
  if (bytes > kLargestInBlock) return AnsiString(AnsiString::Allocate(length));
  char* at = SkipLineEnd(free_);
  if (end_ - at < static_cast<ptrdiff_t>(bytes)) [[unlikely]] {
    StartBlock();
    at = free_;
  }
  Unpoison(at, sizeof(AnsiString::Rep) + static_cast<size_t>(length) + 1);
  auto* rep = reinterpret_cast<AnsiString::Rep*>(at);
  free_ = at + bytes;
  ++made_;
  rep->references = AnsiString::kInBlock | 1;
  rep->length = length;
  AnsiString::Chars(rep)[length] = '\0';
  return AnsiString(rep);
}

AnsiString StringBlocks::New(std::string_view text) {
  if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw EOutOfMemory();
  AnsiString s = New(static_cast<int32_t>(text.size()));
  if (!text.empty()) std::memcpy(AnsiString::Chars(s.rep_), text.data(), text.size());
  return s;
}

void StringBlocks::StartBlock() {
  LeaveBlock();
  char* start = recycler_ ? recycler_->Take() : nullptr;
  if (!start) {
    if (reservedNext_ == reservedEnd_) {
      Reserve(nextReserve_, false);
      nextReserve_ = std::min(2 * nextReserve_, kLargestGrowingReserveBytes);
    }
    start = reservedNext_;
    reservedNext_ += kBlockBytes;
  }
  current_ = new (start) Block{kHeld, recycler_};
  free_ = start + sizeof(Block);
  end_ = start + kBlockBytes;
  made_ = 0;
}

void StringBlocks::LeaveBlock() noexcept {
  if (!current_) return;
  Block* const block = current_;
  current_ = nullptr;
  free_ = end_ = nullptr;
  Drop(block, kHeld - made_);
}

void StringBlocks::Reserve(uint64_t bytes, bool prefault) {
  StopPrefaulting();
  GiveBack(reservedNext_, static_cast<uint64_t>(reservedEnd_ - reservedNext_));
  reservedNext_ = reservedEnd_ = nullptr;
  if constexpr (kSanitized) {
    // One block at a time, each a heap block the leak checker follows.
    auto* block = static_cast<char*>(std::aligned_alloc(kBlockBytes, kBlockBytes));
    if (!block) throw EOutOfMemory();
    Poison(block, kBlockBytes);
    Unpoison(block, sizeof(Block));
    reservedNext_ = block;
    reservedEnd_ = block + kBlockBytes;
  } else {
    const uint64_t whole = WholeBlocks(bytes);
    reservedNext_ = MapAligned(whole, pages_);
    reservedEnd_ = reservedNext_ + whole;
    if (prefault && whole >= kPrefaultFromBytes) Prefault(reservedNext_, reservedEnd_);
  }
}

void StringBlocks::Prefault(char* from, char* to) {
  const unsigned cores = std::thread::hardware_concurrency();
  const unsigned helpers = std::min(mostPrefaulters_, cores > 1 ? cores - 1 : 0);
  stopPrefaulting_ = false;
  for (unsigned k = 0; k < helpers; ++k) {
    try {
      prefaulters_.emplace_back([this, from, to, k, helpers] {
        // The first block is left to the writer, which starts on it at once.
        for (char* block = from + (k + 1) * kBlockBytes; block < to; block += helpers * kBlockBytes) {
          if (stopPrefaulting_.load(std::memory_order_relaxed)) return;
          madvise(block, kBlockBytes, MADV_POPULATE_WRITE);
        }
      });
    } catch (const std::system_error&) {
      return;  // no thread to spare: the pages fault in as they are written
    }
  }
}

void StringBlocks::StopPrefaulting() noexcept {
  stopPrefaulting_ = true;
  for (std::thread& helper : prefaulters_) helper.join();
  prefaulters_.clear();
}

void StringBlocks::Drop(Block* block, int64_t strings) noexcept {
  if (block->strings.fetch_sub(strings, std::memory_order_acq_rel) == strings) {
    Recycler* const recycler = block->recycler;
    block->~Block();
    if (recycler)
      recycler->Keep(reinterpret_cast<char*>(block));
    else
      GiveBack(reinterpret_cast<char*>(block), kBlockBytes);
  }
}

void StringBlocks::Recycler::Keep(char* block) noexcept {
  // The block's strings stay unreadable while it waits; only its link to the next is written.
  Poison(block, kBlockBytes);
  Unpoison(block, sizeof(Block));
  const std::lock_guard lock(mutex_);
  std::memcpy(block, &first_, sizeof first_);
  first_ = block;
  kept_.fetch_add(1, std::memory_order_relaxed);
}

char* StringBlocks::Recycler::Take() noexcept {
  const std::lock_guard lock(mutex_);
  char* const block = first_;
  if (!block) return nullptr;
  std::memcpy(&first_, block, sizeof first_);
  kept_.fetch_sub(1, std::memory_order_relaxed);
  return block;
}

bool StringBlocks::Recycler::ReleaseOne() noexcept {
  char* const block = Take();
  if (block) GiveBack(block, kBlockBytes);
  return block != nullptr;
}

void StringBlocks::Recycler::Release() noexcept {
  while (ReleaseOne()) {
  }
}

void StringBlocks::ReleaseAll(AnsiString* strings, size_t count) noexcept {
  constexpr size_t kAhead = 16;
  PendingDrops<Block, decltype(&Drop)> drops(&Drop);
  for (size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) {
      if (const AnsiString::Rep* ahead = strings[i + kAhead].rep_) __builtin_prefetch(ahead, 1);
    }
    AnsiString::Rep* const rep = strings[i].rep_;
    if (!rep) continue;
    strings[i].rep_ = nullptr;
    if ((--rep->references & AnsiString::kCountBits) != 0) continue;
    if (rep->references & AnsiString::kInBlock)
      drops.Add(BlockOf(rep));
    else
      std::free(rep);
  }
}

}  // namespace ombrelis
