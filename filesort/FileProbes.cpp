#include "filesort/FileProbes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace ombrelis {

namespace {

// How much of a file is read at each of the places it is sampled.
constexpr size_t kSampleBytes = 64 << 10;

// The descriptors the process holds now, the one that lists them included, which leaves a spare; the
// three standard ones when they cannot be counted.
uint64_t OpenDescriptors() {
  uint64_t count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return 3;
  while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
  closedir(dir);
  return count;
}

}  // namespace

std::optional<uint64_t> FreeDescriptors() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  const uint64_t taken = OpenDescriptors();
  return limit.rlim_cur > taken ? limit.rlim_cur - taken : 0;
}

std::optional<LineSample> SampleLines(const std::string& path, char terminator) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0) {
    if (fd >= 0) close(fd);
    return std::nullopt;
  }
  LineSample sample;
  sample.fileBytes = static_cast<uint64_t>(status.st_size);
  const uint64_t size = sample.fileBytes;
  std::vector<char> bytes(kSampleBytes);
  for (const uint64_t at : {uint64_t{0}, size / 2, size > kSampleBytes ? size - kSampleBytes : 0}) {
    const ssize_t got = pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(at));
    if (got <= 0) continue;
    sample.sampledBytes += static_cast<uint64_t>(got);
    sample.terminators += static_cast<uint64_t>(std::count(bytes.data(), bytes.data() + got, terminator));
  }
  close(fd);
  return sample;
}

}  // namespace ombrelis
