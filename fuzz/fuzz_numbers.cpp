// The numeric fields, on any text: the window's StrToIntDef, the command line's ParseInt32 and the
// sort's memory sizes (ParseMemorySize), each against a reading of their rules written out plainly.
// ParseInt32 gives the value or refuses with one line that names the option.
#include <unistd.h>

#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "cli/CommandLine.h"
#include "cli/MemorySize.h"
#include "fuzz/FuzzSupport.h"
#include "strings/SysUtils.h"

using namespace ombrelis;
using namespace ombrelis::fuzz;

namespace {

constexpr int64_t kLeast = -2147483648LL;
constexpr int64_t kGreatest = 2147483647LL;

int DigitValue(char c, int base) {
  int value = 99;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

// The magnitude of digits in base, when there are some and it stays at most limit.
std::optional<int64_t> Magnitude(std::string_view digits, int base, int64_t limit) {
  if (digits.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : digits) {
    const int digit = DigitValue(c, base);
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
    if (value > limit) return std::nullopt;
  }
  return value;
}

std::optional<int64_t> SignedDecimal(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  const auto magnitude = Magnitude(text, 10, negative ? -kLeast : kGreatest);
  if (!magnitude) return std::nullopt;
  return negative ? -*magnitude : *magnitude;
}

// Leading spaces; then a signed decimal number, or "$", "x", "X", "0x" or "0X" and up to 32 bits of
// hexadecimal digits taken as a bit pattern.
std::optional<int32_t> WindowField(std::string_view text) {
  while (text.starts_with(' ')) text.remove_prefix(1);
  for (std::string_view marker : {"0x", "0X", "$", "x", "X"}) {
    if (!text.starts_with(marker)) continue;
    const auto bits = Magnitude(text.substr(marker.size()), 16, 0xFFFFFFFFLL);
    if (!bits) return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(*bits));
  }
  const auto value = SignedDecimal(text);
  if (!value) return std::nullopt;
  return static_cast<int32_t>(*value);
}

// Blanks and a plus sign may come first; then decimal digits and at most one unit: b, K or k (the
// default), M, G, T, P, E, Z, Y for powers of 1024, or % of the machine's memory. A valid size past
// the largest is too large.
MemorySize PlainMemorySize(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  if (at < text.size() && text[at] == '+') ++at;
  const size_t first = at;
  unsigned __int128 number = 0;
  bool past = false;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    number = number * 10 + static_cast<unsigned>(text[at] - '0');
    if (number > std::numeric_limits<uint64_t>::max()) {
      past = true;
      number = std::numeric_limits<uint64_t>::max();
    }
    ++at;
  }
  const MemorySize invalid{MemorySize::Reading::Invalid, 0};
  const MemorySize tooLarge{MemorySize::Reading::TooLarge, 0};
  if (at == first || text.size() - at > 1) return invalid;
  const char unit = at == text.size() ? 'K' : text[at];
  const std::string_view units = "bKMGTPEZY";
  const size_t power = unit == 'k' ? 1 : units.find(unit);
  if (unit != '%' && power == std::string_view::npos) return invalid;
  if (past) return tooLarge;
  if (unit == '%') {
    const auto machine =
        static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    number *= machine / 100;
  } else {
    for (size_t k = 0; k < power && number <= std::numeric_limits<uint64_t>::max(); ++k) number *= 1024;
  }
  if (number > std::numeric_limits<uint64_t>::max()) return tooLarge;
  return {MemorySize::Reading::Bytes, static_cast<uint64_t>(number)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const auto fallback = input.ConsumeIntegral<int32_t>();
  const std::string text = input.ConsumeRemainingBytesAsString();

  const std::optional<int32_t> field = WindowField(text);
  Expect(StrToIntDef(text, fallback) == field.value_or(fallback), "StrToIntDef differs from its rules");

  Expect(ParseMemorySize(text) == PlainMemorySize(text), "ParseMemorySize differs from its rules");

  const std::optional<int64_t> option = SignedDecimal(text);
  try {
    const int32_t value = ParseInt32("count", text);
    Expect(option && value == *option, "ParseInt32 took a text its rules refuse, or misread it");
  } catch (const UsageError& error) {
    Expect(!option, "ParseInt32 refused a number within the signed 32-bit range");
    const std::string message = error.what();
    Expect(message.find("--count") != std::string::npos, "the refusal does not name the option");
    ExpectOneLineOfUtf8(message);
  }
  return 0;
}
