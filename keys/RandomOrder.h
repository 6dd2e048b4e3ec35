#pragma once
// The order of -R: keys by a keyed hash of their bytes, equal keys side by side. The key of the
// hash comes from --random-source, so that the same file gives the same order, or else from the
// system's random device, a new order each run.

#include <cstdint>
#include <string>
#include <string_view>

namespace ombrelis {

struct RandomKey {
  uint64_t first = 0;
  uint64_t second = 0;
};

// The key from the first 16 bytes of a file; an Exception names the file when it cannot be read or
// is shorter.
RandomKey ReadRandomSource(const std::string& file);
RandomKey FreshRandomKey();

uint64_t KeyedHash(std::string_view bytes, const RandomKey& key);

// By hash, then by bytes where two hashes meet.
int CompareRandom(std::string_view a, std::string_view b, const RandomKey& key);

}  // namespace ombrelis
