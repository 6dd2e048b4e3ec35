/*
 * Manages the storage behind string handles: a header with count and length, then the characters.
 * Copies share one such record, and the handle that brings its count to zero frees it. Code that
 * writes first makes the record its own, through UniqueData or SetLength. Empty strings hold no
 * record, only a null pointer.
 */
#include "strings/AnsiString.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "strings/StringBlocks.h"
#include "system/Exceptions.h"

namespace ombrelis {

AnsiString::AnsiString(std::string_view text) {
  if (text.empty()) return;
  rep_ = Allocate(static_cast<int32_t>(text.size()));
  std::memcpy(Chars(rep_), text.data(), text.size());
}

AnsiString& AnsiString::operator=(const AnsiString& other) noexcept {
  // Equal pointers cover self-assignment too, where releasing first could free the very characters
  // about to be kept.
  if (rep_ != other.rep_) {
    Release();
    rep_ = other.rep_;
    Retain();
  }
  return *this;
}

AnsiString& AnsiString::operator=(AnsiString&& other) noexcept {
  if (this != &other) {
    Release();
    rep_ = other.rep_;
    other.rep_ = nullptr;
  }
  return *this;
}

void AnsiString::Free(Rep* rep) noexcept {
  // The count bits are zero by now, but the flag above them survives the decrements and still
  // tells where the memory came from.
  if (rep->references & kInBlock)
    StringBlocks::Drop(StringBlocks::BlockOf(rep), 1);
  else
    std::free(rep);
}

void AnsiString::ReleaseSome(AnsiString* strings, size_t count) noexcept {
  StringBlocks::ReleaseAll(strings, count);
}

AnsiString::Rep* AnsiString::Allocate(int32_t length) {
  // One block holds the header, the characters and a terminating zero for C callers.
  auto* rep = static_cast<Rep*>(std::malloc(sizeof(Rep) + static_cast<size_t>(length) + 1));
  if (!rep) throw EOutOfMemory();
  rep->references = 1;
  rep->length = length;
  Chars(rep)[length] = '\0';
  return rep;
}

char* AnsiString::UniqueData() {
  if (!rep_) return nullptr;
  if (!IsUnique()) *this = AnsiString(View());
  return Chars(rep_);
}

uint64_t AnsiString::FootprintBytes(int32_t length) noexcept {
  if (length <= 0) return 0;
  // glibc's malloc: 8 bytes of chunk header, 16-byte granules, 32 bytes at least. A string of
  // StringBlocks takes less (StringBlocks::StringBytes), so this bounds both.
  const uint64_t requested = sizeof(Rep) + static_cast<uint64_t>(length) + 1 + 8;
  // Length 20 requests 8 + 20 + 1 + 8 = 37 bytes, rounded up to 48.
  return std::max<uint64_t>(32, (requested + 15) / 16 * 16);
}

bool operator==(const AnsiString& a, const AnsiString& b) noexcept {
  return a.rep_ == b.rep_ || a.View() == b.View();
}

void SetLength(AnsiString& s, int32_t length) {
  if (length <= 0) {
    s.Release();
    return;
  }
  if (s.rep_ && s.IsUnique() && s.rep_->length == length) return;
  AnsiString resized;
  // Allocating before s changes leaves it intact if memory runs out. Characters beyond the kept
  // ones stay unwritten.
  resized.rep_ = AnsiString::Allocate(length);
  const int32_t kept = std::min(length, s.Length());
  if (kept > 0) std::memcpy(AnsiString::Chars(resized.rep_), s.Data(), static_cast<size_t>(kept));
  s = std::move(resized);
}

}  // namespace ombrelis
