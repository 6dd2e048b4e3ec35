#include "cli/MemorySize.h"

#include <unistd.h>

#include <charconv>
#include <limits>

namespace ombrelis {

namespace {

uint64_t PhysicalMemoryBytes() {
  return static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

std::optional<uint64_t> ParseMemorySize(std::string_view text) {
  uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  const std::string_view suffix(end, static_cast<size_t>(text.data() + text.size() - end));
  if (suffix.size() > 1) return std::nullopt;
  const char unit = suffix.empty() ? 'K' : suffix.front() == 'k' ? 'K' : suffix.front();
  if (unit == '%') {
    if (number > 100) return std::nullopt;
    return PhysicalMemoryBytes() / 100 * number;
  }
  static constexpr std::string_view kUnits = "bKMGTPEZY";
  const size_t power = kUnits.find(unit);
  if (power == std::string_view::npos) return std::nullopt;
  uint64_t bytes = number;
  for (size_t k = 0; k < power; ++k) {
    if (bytes > std::numeric_limits<uint64_t>::max() / 1024) return std::numeric_limits<uint64_t>::max();
    bytes *= 1024;
  }
  return bytes;
}

}  // namespace ombrelis
