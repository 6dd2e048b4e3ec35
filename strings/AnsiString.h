#pragma once
// A shared, reference-counted string of 8-bit characters. Copying one shares its characters: only a
// pointer and a counter change, so strings can pass from list to list without copying any text.
// The counter is not atomic: a string and its copies are used by one thread at a time.
//
// A string made on its own takes one heap block. The strings of a list can instead come from
// StringBlocks, which packs many of them into large blocks; such a string behaves the same in every
// way, and its block goes back to the system when its last string goes.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ombrelis {

class AnsiString {
 public:
  AnsiString() noexcept = default;
  explicit AnsiString(std::string_view text);
  AnsiString(const AnsiString& other) noexcept : rep_(other.rep_) { Retain(); }
  AnsiString(AnsiString&& other) noexcept : rep_(other.rep_) { other.rep_ = nullptr; }
  AnsiString& operator=(const AnsiString& other) noexcept;
  AnsiString& operator=(AnsiString&& other) noexcept;
  ~AnsiString() {
    if (rep_) Release();
  }

  int32_t Length() const noexcept { return rep_ ? rep_->length : 0; }
  const char* Data() const noexcept { return rep_ ? Chars(rep_) : ""; }
  std::string_view View() const noexcept { return {Data(), static_cast<size_t>(Length())}; }
  // The unsigned code at a 0-based index; the caller keeps the index within the string.
  uint8_t Code(int32_t index) const noexcept { return static_cast<uint8_t>(Chars(rep_)[index]); }
  // Starts loading the string's first characters into the cache ahead of a read.
  void Prefetch() const noexcept { __builtin_prefetch(rep_); }
  // Writable characters; a string shared with others is copied first so that they keep theirs.
  char* UniqueData();

  friend bool operator==(const AnsiString& a, const AnsiString& b) noexcept;
  friend void SetLength(AnsiString& s, int32_t length);

  // What one string of this length costs in memory at most, its allocator's bookkeeping included.
  static uint64_t FootprintBytes(int32_t length) noexcept;

  // Empties count strings at once, as destroying them one by one would, but with the strings' memory
  // asked for ahead and their blocks told of their departed strings in batches: a list in sorted
  // order has its strings scattered over memory, and this keeps its release to about one pass.
  static void ReleaseAll(AnsiString* strings, size_t count) noexcept {
    if (count > 0) ReleaseSome(strings, count);
  }

 private:
  friend class StringBlocks;

  struct Rep {
    uint32_t references;  // the count of handles, with kInBlock set for a string of StringBlocks
    int32_t length;
  };
  static constexpr uint32_t kInBlock = uint32_t{1} << 31;
  static constexpr uint32_t kCountBits = kInBlock - 1;

  explicit AnsiString(Rep* rep) noexcept : rep_(rep) {}
  static char* Chars(Rep* rep) noexcept { return reinterpret_cast<char*>(rep + 1); }
  static Rep* Allocate(int32_t length);
  static void Free(Rep* rep) noexcept;
  static void ReleaseSome(AnsiString* strings, size_t count) noexcept;
  bool IsUnique() const noexcept { return (rep_->references & kCountBits) == 1; }
  void Retain() noexcept {
    if (rep_) ++rep_->references;
  }
  void Release() noexcept {
    if (rep_ && (--rep_->references & kCountBits) == 0) Free(rep_);
    rep_ = nullptr;
  }

  Rep* rep_ = nullptr;
};

// Gives the string a new length, keeping the characters that fit; 0 or less makes it empty.
void SetLength(AnsiString& s, int32_t length);

}  // namespace ombrelis
