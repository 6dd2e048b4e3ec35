#pragma once
// A shared, reference-counted string of 8-bit characters. Copying one shares its characters: only a
// pointer and a counter change, so strings can pass from list to list without copying any text.
// The counter is not atomic: a string and its copies are used by one thread at a time.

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

  // What one string of this length costs in memory, its allocator's bookkeeping included.
  static uint64_t FootprintBytes(int32_t length) noexcept;

 private:
  struct Rep {
    uint32_t references;
    int32_t length;
  };
  static char* Chars(Rep* rep) noexcept { return reinterpret_cast<char*>(rep + 1); }
  static Rep* Allocate(int32_t length);
  void Retain() noexcept {
    if (rep_) ++rep_->references;
  }
  void Release() noexcept;

  Rep* rep_ = nullptr;
};

// Gives the string a new length, keeping the characters that fit; 0 or less makes it empty.
void SetLength(AnsiString& s, int32_t length);

}  // namespace ombrelis
