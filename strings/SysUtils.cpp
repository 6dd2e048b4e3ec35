/*
 * Integers are read in layers: StrToIntDef calls ParseInteger, which picks the notation from the
 * prefix and passes the rest to ParseHex or ParseDecimal, both built on ParseDigits. Failure
 * travels back up as an empty optional and becomes the default value only at the top. Quoted steps
 * through a text by the lengths that Utf8CharacterLength reports, and Format fills its directives
 * in a single pass.
 */
#include "strings/SysUtils.h"

#include <langinfo.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include <unicode/utf8.h>

namespace ombrelis {

namespace {

std::optional<int64_t> ParseDigits(std::string_view digits, int base, uint64_t limit) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    // Checked after each digit, so value never exceeds limit before the next multiplication; with
    // limits of at most UINT32_MAX the 64-bit arithmetic cannot wrap, however many digits follow.
    if (value > limit) return std::nullopt;
  }
  return static_cast<int64_t>(value);
}

std::optional<int32_t> ParseHex(std::string_view digits) {
  const auto value = ParseDigits(digits, 16, UINT32_MAX);
  if (!value) return std::nullopt;
  // The bits are kept and the sign reread: "ffffffff" gives -1.
  return static_cast<int32_t>(static_cast<uint32_t>(*value));
}

std::optional<int32_t> ParseDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
  const uint64_t limit = negative ? uint64_t{1} << 31 : INT32_MAX;
  const auto value = ParseDigits(text, 10, limit);
  if (!value) return std::nullopt;
  return static_cast<int32_t>(negative ? -*value : *value);
}

std::optional<int32_t> ParseInteger(std::string_view text) {
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start);
  // Prefixes are tested before any sign, so "-$10" goes to ParseDecimal and fails at the "$".
  if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X'))
    return ParseHex(text.substr(1));
  if (text.starts_with("0x") || text.starts_with("0X")) return ParseHex(text.substr(2));
  return ParseDecimal(text);
}

}  // namespace

size_t Utf8CharacterLength(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  // No character is longer than 4 bytes, so looking at 4 at most keeps the length within int32_t.
  const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), 4));
  int32_t next = 0;
  UChar32 c;
  U8_NEXT(bytes, next, length, c);
  return c < 0 ? 0 : static_cast<size_t>(next);
}

int32_t StrToIntDef(std::string_view text, int32_t defaultValue) {
  return ParseInteger(text).value_or(defaultValue);
}

std::string Quoted(std::string_view text) {
  constexpr char kHexDigits[] = "0123456789abcdef";
  std::string quoted = "« ";
  while (!text.empty()) {
    const size_t length = Utf8CharacterLength(text);
    const auto code = static_cast<unsigned char>(text.front());
    // Length 0 means a malformed byte; it is escaped alone below, so decoding resumes at the very
    // next byte.
    if (length > 1 || (length == 1 && code >= 0x20 && code != 0x7F)) {
      quoted += text.substr(0, length);
      text.remove_prefix(length);
      continue;
    }
    if (code == '\n') {
      quoted += "\\n";
    } else if (code == '\t') {
      quoted += "\\t";
    } else if (code == '\r') {
      quoted += "\\r";
    } else {
      quoted += "\\x";
      // High half first: 0x1B gives "1", then "b".
      quoted += kHexDigits[code >> 4];
      quoted += kHexDigits[code & 0xF];
    }
    text.remove_prefix(1);
  }
  return quoted + " »";
}

std::string Format(std::string_view format, std::initializer_list<int32_t> arguments) {
  std::string result;
  // 11 is the length of "-2147483648", the longest number an argument can produce.
  result.reserve(format.size() + 11 * arguments.size());
  auto argument = arguments.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      const char directive = format[i + 1];
      // Once the arguments run out, "%d" is copied as it stands; surplus arguments are ignored.
      if (directive == 'd' && argument != arguments.end()) {
        result += std::to_string(*argument++);
        ++i;
        continue;
      }
      if (directive == '%') {
        result += '%';
        ++i;
        continue;
      }
    }
    result += format[i];
  }
  return result;
}

bool LocaleReadsUtf8() { return std::string_view(nl_langinfo(CODESET)) == "UTF-8"; }

}  // namespace ombrelis
