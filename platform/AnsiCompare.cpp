#include "platform/AnsiCompare.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include <unicode/ucol.h>

#include "platform/Exceptions.h"
#include "platform/ScratchBuffer.h"
#include "platform/TextBlocks.h"
#include "platform/Windows1252.h"

namespace ombrelis {

namespace {

// Texts of one length mostly differ in their first byte: the full comparison is left to the others.
bool AreIdentical(std::string_view s1, std::string_view s2) {
  return s1.size() == s2.size() && (s1.empty() || s1.front() == s2.front()) && s1 == s2;
}

int32_t CompareBytes(std::string_view s1, std::string_view s2) {
  const int order = s1.compare(s2);  // unsigned bytes, then the shorter first
  return (order > 0) - (order < 0);
}

bool IsByteOrderLocale(std::string_view name) {
  const std::string_view language = name.substr(0, name.find_first_of(".@"));
  return language.empty() || language == "C" || language == "POSIX";
}

// Writes a code point below U+10000 as UTF-8 and returns the number of bytes written.
size_t PutUtf8(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (cp >> 12));
  out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp & 0x3F));
  return 3;
}

// A Windows-1252 text decoded into UTF-8, for the collator; a character takes at most 3 bytes.
class Utf8Text {
 public:
  explicit Utf8Text(std::string_view windows1252) : buffer_(3 * windows1252.size()) {
    char* const start = buffer_.Data();
    char* out = start;
    const char* in = windows1252.data();
    const char* const end = in + windows1252.size();
    // Runs of ASCII pass eight bytes at a time; only the other bytes are decoded one by one.
    while (in != end) {
      uint64_t word;
      if (end - in >= static_cast<ptrdiff_t>(sizeof word)) {
        std::memcpy(&word, in, sizeof word);
        if ((word & text_blocks::kHighBits) == 0) {
          std::memcpy(out, &word, sizeof word);
          in += sizeof word;
          out += sizeof word;
          continue;
        }
      }
      out += PutUtf8(Windows1252CodePoint(*in++), out);
    }
    size_ = static_cast<size_t>(out - start);
  }
  std::string_view View() noexcept { return {buffer_.Data(), size_}; }

 private:
  ScratchBuffer<768> buffer_;
  size_t size_ = 0;
};

class Collation {
 public:
  explicit Collation(std::string_view localeName) : collator_(Open(localeName)) {}

  int32_t Compare(std::string_view s1, std::string_view s2) const {
    if (!collator_) return CompareBytes(s1, s2);
    // The collator itself would read identical texts to their ends, byte after byte.
    if (AreIdentical(s1, s2)) return 0;
    // Letters and other ASCII are already UTF-8; only other bytes need decoding.
    if (AreTextsAscii(s1, s2)) return Collate(s1, s2);
    return CollateDecoded(s1, s2);
  }

 private:
  struct Closer {
    void operator()(UCollator* collator) const noexcept { ucol_close(collator); }
  };
  using Collator = std::unique_ptr<UCollator, Closer>;

  // No collator (byte order) for the C and POSIX locales and when the locale cannot be opened.
  static Collator Open(std::string_view localeName) {
    if (IsByteOrderLocale(localeName)) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    Collator collator(ucol_open(std::string(localeName).c_str(), &status));
    if (U_SUCCESS(status)) ucol_setAttribute(collator.get(), UCOL_STRENGTH, UCOL_TERTIARY, &status);
    if (U_FAILURE(status)) return nullptr;
    return collator;
  }

  int32_t Collate(std::string_view utf8a, std::string_view utf8b) const {
    constexpr size_t kMaxLength = std::numeric_limits<int32_t>::max();
    if (utf8a.size() > kMaxLength || utf8b.size() > kMaxLength) return CompareBytes(utf8a, utf8b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult order =
        ucol_strcollUTF8(collator_.get(), utf8a.data(), static_cast<int32_t>(utf8a.size()), utf8b.data(),
                         static_cast<int32_t>(utf8b.size()), &status);
    if (status == U_MEMORY_ALLOCATION_ERROR) throw EOutOfMemory();
    if (U_FAILURE(status)) return CompareBytes(utf8a, utf8b);
    return order;
  }

  // Apart, so that the common ASCII case does not set up the decoding buffers.
  [[gnu::noinline]] int32_t CollateDecoded(std::string_view s1, std::string_view s2) const {
    Utf8Text u1(s1);
    Utf8Text u2(s2);
    return Collate(u1.View(), u2.View());
  }

  Collator collator_;
};

Collation& ProcessCollation() {
  static Collation collation(UserCollationLocale());
  return collation;
}

}  // namespace

int32_t AnsiCompareStr(std::string_view s1, std::string_view s2) {
  return ProcessCollation().Compare(s1, s2);
}

std::string UserCollationLocale() {
  for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return {};
}

void SetCollationLocale(std::string_view localeName) { ProcessCollation() = Collation(localeName); }

}  // namespace ombrelis
