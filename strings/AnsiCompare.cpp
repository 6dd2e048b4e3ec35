#include "strings/AnsiCompare.h"

#include <dlfcn.h>
#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/utf8.h>

#include "strings/TextBlocks.h"
#include "strings/Windows1252.h"
#include "system/Exceptions.h"
#include "system/ScratchBuffer.h"

namespace ombrelis {

namespace {

// A macro's expansion in quotes. ICU's headers rename each function with the library's version
// ("ucol_open" is "ucol_open_72"): the name quoted after that renaming is the one to look up.
#define OMBRELIS_QUOTED(text) OMBRELIS_QUOTED_AS_IS(text)
#define OMBRELIS_QUOTED_AS_IS(text) #text

// The collator and the converters come from ICU's libraries, which map some 30 MB of data as they
// load: they are loaded at the first collation a locale asks for, so that a sort in byte order also
// runs under address-space limits smaller than that. Loaded once, for the life of the process.
struct IcuFunctions {
  decltype(&ucol_open) openCollator;
  decltype(&ucol_setAttribute) setAttribute;
  decltype(&ucol_strcollUTF8) collateUtf8;
  decltype(&ucol_close) closeCollator;
  decltype(&ucnv_open) openConverter;
  decltype(&ucnv_getMaxCharSize) maxCharSize;
  decltype(&ucnv_toUChars) toUChars;
  decltype(&ucnv_close) closeConverter;
};

constexpr const char* kIcuLibrary = "libicui18n.so." OMBRELIS_QUOTED(U_ICU_VERSION_MAJOR_NUM);

// The loader's reason names the library.
Exception IcuUnavailable(const char* reason) {
  return Exception(std::string("la collation de la locale demande la bibliothèque ICU, qui n'a pas pu être "
                               "chargée : ") +
                   (reason ? reason : kIcuLibrary));
}

// The converters' library (libicuuc) comes with the collator's, as its dependency.
template <typename Function>
void Bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (!function) throw IcuUnavailable(dlerror());
}

IcuFunctions LoadIcu() {
  void* const library = dlopen(kIcuLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) throw IcuUnavailable(dlerror());
  IcuFunctions icu{};
  Bind(library, OMBRELIS_QUOTED(ucol_open), icu.openCollator);
  Bind(library, OMBRELIS_QUOTED(ucol_setAttribute), icu.setAttribute);
  Bind(library, OMBRELIS_QUOTED(ucol_strcollUTF8), icu.collateUtf8);
  Bind(library, OMBRELIS_QUOTED(ucol_close), icu.closeCollator);
  Bind(library, OMBRELIS_QUOTED(ucnv_open), icu.openConverter);
  Bind(library, OMBRELIS_QUOTED(ucnv_getMaxCharSize), icu.maxCharSize);
  Bind(library, OMBRELIS_QUOTED(ucnv_toUChars), icu.toUChars);
  Bind(library, OMBRELIS_QUOTED(ucnv_close), icu.closeConverter);
  return icu;
}

// Null until the first collation loads the library; the comparisons then call through it, as they
// would call through the table of a library linked in.
IcuFunctions loadedIcu{};

// Raises Exception when the library cannot be loaded (and tries again at the next call).
const IcuFunctions& Icu() {
  static const bool loaded = (loadedIcu = LoadIcu(), true);
  (void)loaded;
  return loadedIcu;
}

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

// Where a byte that is no character of the text's encoding stands: a private character of its own.
constexpr char32_t kByteEscape = 0xF0000;

// Writes a code point as UTF-8 and returns the number of bytes written.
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
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// The character each byte of an 8-bit character set stands for.
using ByteTable = std::array<char32_t, 256>;

ByteTable Windows1252Table() {
  ByteTable table{};
  for (int b = 0; b < 256; ++b) table[static_cast<size_t>(b)] = Windows1252CodePoint(static_cast<char>(b));
  return table;
}

// The table of an 8-bit character set that ICU knows; a byte it leaves unassigned gets its escape.
std::optional<ByteTable> CharsetTable(const IcuFunctions& icu, const std::string& charset) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = icu.openConverter(charset.c_str(), &status);
  if (U_FAILURE(status)) return std::nullopt;
  ByteTable table{};
  bool eightBit = icu.maxCharSize(converter) == 1;
  for (int b = 0; b < 256 && eightBit; ++b) {
    const char byte = static_cast<char>(b);
    UChar decoded[4];
    status = U_ZERO_ERROR;
    const int32_t length = icu.toUChars(converter, decoded, 4, &byte, 1, &status);
    const bool assigned =
        U_SUCCESS(status) && length == 1 && decoded[0] != 0xFFFD && (decoded[0] != 0x1A || b == 0x1A);
    table[static_cast<size_t>(b)] = assigned ? decoded[0] : kByteEscape + static_cast<char32_t>(b);
  }
  icu.closeConverter(converter);
  if (!eightBit) return std::nullopt;
  return table;
}

// The character set of a locale, as its system definition or else its name ("fr_FR.ISO-8859-15")
// gives it; empty when neither tells.
std::string LocaleCharset(const std::string& localeName) {
  if (locale_t locale = newlocale(LC_CTYPE_MASK, localeName.c_str(), static_cast<locale_t>(nullptr))) {
    std::string charset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return charset;
  }
  const size_t dot = localeName.find('.');
  if (dot == std::string::npos) return {};
  return localeName.substr(dot + 1, localeName.find('@', dot) - dot - 1);
}

bool IsUtf8Charset(std::string charset) {
  std::string plain;
  for (const char c : charset) {
    if (c != '-' && c != '_') plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return plain == "utf8";
}

bool IsWellFormedUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

// A UTF-8 text whose bytes outside well-formed characters are replaced by their escapes, so that
// each of them compares as a character of its own, the same way every time.
class RepairedUtf8 {
 public:
  explicit RepairedUtf8(std::string_view text) : buffer_(4 * text.size()) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    char* out = buffer_.Data();
    for (int32_t i = 0; i < length;) {
      const int32_t start = i;
      UChar32 c;
      U8_NEXT(bytes, i, length, c);
      if (c < 0) {
        out += PutUtf8(kByteEscape + bytes[start], out);
        i = start + 1;
      } else {
        std::memcpy(out, bytes + start, static_cast<size_t>(i - start));
        out += i - start;
      }
    }
    size_ = static_cast<size_t>(out - buffer_.Data());
  }
  std::string_view View() noexcept { return {buffer_.Data(), size_}; }

 private:
  ScratchBuffer<1024> buffer_;
  size_t size_ = 0;
};

// An 8-bit text decoded into UTF-8 through its table, for the collator; a character takes at most 4
// bytes.
class Utf8Text {
 public:
  Utf8Text(std::string_view text, const ByteTable& table) : buffer_(4 * text.size()) {
    char* const start = buffer_.Data();
    char* out = start;
    const char* in = text.data();
    const char* const end = in + text.size();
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
      out += PutUtf8(table[static_cast<unsigned char>(*in++)], out);
    }
    size_ = static_cast<size_t>(out - start);
  }
  std::string_view View() noexcept { return {buffer_.Data(), size_}; }

 private:
  ScratchBuffer<1024> buffer_;
  size_t size_ = 0;
};

class Collation {
 public:
  Collation(std::string_view localeName, TextEncoding encoding)
      : collator_(Open(localeName)), table_(Windows1252Table()) {
    if (encoding == TextEncoding::Windows1252 || !collator_) return;
    const std::string charset = LocaleCharset(std::string(localeName));
    if (IsUtf8Charset(charset)) {
      utf8_ = true;
    } else if (const std::optional<ByteTable> table = CharsetTable(Icu(), charset)) {
      table_ = *table;
    }
  }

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
    decltype(&ucol_close) close;
    void operator()(UCollator* collator) const noexcept { close(collator); }
  };
  using Collator = std::unique_ptr<UCollator, Closer>;

  // No collator (byte order) for the C and POSIX locales and when the locale cannot be opened.
  static Collator Open(std::string_view localeName) {
    if (IsByteOrderLocale(localeName)) return nullptr;
    const IcuFunctions& icu = Icu();
    UErrorCode status = U_ZERO_ERROR;
    Collator collator(icu.openCollator(std::string(localeName).c_str(), &status), Closer{icu.closeCollator});
    if (U_SUCCESS(status)) icu.setAttribute(collator.get(), UCOL_STRENGTH, UCOL_TERTIARY, &status);
    if (U_FAILURE(status)) return nullptr;
    return collator;
  }

  int32_t Collate(std::string_view utf8a, std::string_view utf8b) const {
    constexpr size_t kMaxLength = std::numeric_limits<int32_t>::max();
    if (utf8a.size() > kMaxLength || utf8b.size() > kMaxLength) return CompareBytes(utf8a, utf8b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult order =
        loadedIcu.collateUtf8(collator_.get(), utf8a.data(), static_cast<int32_t>(utf8a.size()), utf8b.data(),
                              static_cast<int32_t>(utf8b.size()), &status);
    if (status == U_MEMORY_ALLOCATION_ERROR) throw EOutOfMemory();
    if (U_FAILURE(status)) return CompareBytes(utf8a, utf8b);
    return order;
  }

  // Apart, so that the common ASCII case does not set up the decoding buffers.
  [[gnu::noinline]] int32_t CollateDecoded(std::string_view s1, std::string_view s2) const {
    if (utf8_) {
      if (IsWellFormedUtf8(s1) && IsWellFormedUtf8(s2)) return Collate(s1, s2);
      RepairedUtf8 u1(s1);
      RepairedUtf8 u2(s2);
      return Collate(u1.View(), u2.View());
    }
    Utf8Text u1(s1, table_);
    Utf8Text u2(s2, table_);
    return Collate(u1.View(), u2.View());
  }

  Collator collator_;
  bool utf8_ = false;  // the texts are UTF-8 already; otherwise table_ decodes them
  ByteTable table_;
};

TextEncoding processEncoding = TextEncoding::Windows1252;

Collation& ProcessCollation() {
  static Collation collation(UserCollationLocale(), processEncoding);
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

void PrepareCollation() { ProcessCollation(); }

void SetCollationLocale(std::string_view localeName) {
  ProcessCollation() = Collation(localeName, processEncoding);
}

void SetTextEncoding(TextEncoding encoding) {
  processEncoding = encoding;
  ProcessCollation() = Collation(UserCollationLocale(), encoding);
}

}  // namespace ombrelis
