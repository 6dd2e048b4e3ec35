#include "cli/MemorySize.h"

#include <unistd.h>

#include <cctype>
#include <charconv>
#include <limits>

namespace ombrelis {

namespace {

constexpr uint64_t kMostBytes = std::numeric_limits<uint64_t>::max();

uint64_t PhysicalMemoryBytes() {
  return static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

MemorySize Bytes(uint64_t bytes) { return {MemorySize::Reading::Bytes, bytes}; }
MemorySize TooLarge() { return {MemorySize::Reading::TooLarge, 0}; }

// The number times 1024 to the power, or too large.
MemorySize Scaled(uint64_t number, size_t power) {
  for (size_t k = 0; k < power; ++k) {
    if (number > kMostBytes / 1024) return TooLarge();
    number *= 1024;
  }
  return Bytes(number);
}

}  // namespace

MemorySize ParseMemorySize(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  if (text.starts_with('+')) text.remove_prefix(1);
  uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (end == text.data()) return {};
  const std::string_view suffix(end, static_cast<size_t>(text.data() + text.size() - end));
  if (suffix.size() > 1) return {};
  const char unit = suffix.empty() ? 'K' : suffix.front() == 'k' ? 'K' : suffix.front();
  static constexpr std::string_view kUnits = "bKMGTPEZY";
  const size_t power = kUnits.find(unit);
  if (unit != '%' && power == std::string_view::npos) return {};
  if (error == std::errc::result_out_of_range) return TooLarge();
  if (unit != '%') return Scaled(number, power);
  const uint64_t physical = PhysicalMemoryBytes();
  if (number > 0 && physical / 100 > kMostBytes / number) return TooLarge();
  return Bytes(physical / 100 * number);
}

}  // namespace ombrelis
