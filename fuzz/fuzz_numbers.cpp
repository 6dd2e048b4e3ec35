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

// Decimal digits and at most one unit: b, K or k (the default), M, G, T, P, E, Z, Y for powers of
// 1024, saturating at the largest size; or % of the machine's memory, up to 100.
std::optional<uint64_t> MemorySize(std::string_view text) {
  size_t digits = 0;
  unsigned __int128 number = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    number = number * 10 + static_cast<unsigned>(text[digits] - '0');
    if (number > std::numeric_limits<uint64_t>::max()) return std::nullopt;
    ++digits;
  }
  if (digits == 0 || text.size() - digits > 1) return std::nullopt;
  const char unit = digits == text.size() ? 'K' : text[digits];
  if (unit == '%') {
    if (number > 100) return std::nullopt;
    const auto machine =
        static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    return machine / 100 * static_cast<uint64_t>(number);
  }
  const std::string_view units = "bKMGTPEZY";
  const size_t power = unit == 'k' ? 1 : units.find(unit);
  if (power == std::string_view::npos) return std::nullopt;
  for (size_t k = 0; k < power; ++k) {
    number *= 1024;
    if (number > std::numeric_limits<uint64_t>::max()) return std::numeric_limits<uint64_t>::max();
  }
  return static_cast<uint64_t>(number);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const auto fallback = input.ConsumeIntegral<int32_t>();
  const std::string text = input.ConsumeRemainingBytesAsString();

  const std::optional<int32_t> field = WindowField(text);
  Expect(StrToIntDef(text, fallback) == field.value_or(fallback), "StrToIntDef differs from its rules");

  Expect(ParseMemorySize(text) == MemorySize(text), "ParseMemorySize differs from its rules");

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
