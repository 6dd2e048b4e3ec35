#include "system/MemoryGuard.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "system/Exceptions.h"

namespace ombrelis {

namespace {

constexpr uint64_t kUnlimited = std::numeric_limits<uint64_t>::max();
// Below this a thread's stack would not be enough for the libraries it calls into.
constexpr uint64_t kLeastThreadStackBytes = 1 << 20;

uint64_t MeminfoAvailable() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t kib = 0;
  std::string unit;
  while (meminfo >> key >> kib >> unit) {
    if (key == "MemAvailable:") return kib * 1024;
  }
  return kUnlimited;
}

// The process's address space and its resident memory, in bytes; nothing when they cannot be read.
struct ProcessSize {
  uint64_t mapped = 0;
  uint64_t resident = 0;
};

std::optional<ProcessSize> ReadProcessSize() {
  std::ifstream statm("/proc/self/statm");
  uint64_t mapped = 0;
  uint64_t resident = 0;
  if (!(statm >> mapped >> resident)) return std::nullopt;
  const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  return ProcessSize{mapped * page, resident * page};
}

uint64_t AddressSpaceLeft(const std::optional<ProcessSize>& size) {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || !size) return kUnlimited;
  return limit.rlim_cur > size->mapped ? limit.rlim_cur - size->mapped : 0;
}

uint64_t ReadNumber(const std::string& path) {
  std::ifstream file(path);
  std::string text;
  if (!(file >> text) || text == "max") return kUnlimited;
  try {
    return std::stoull(text);
  } catch (const std::exception&) {
    return kUnlimited;
  }
}

// The tightest of the memory limits of this process's control group and of its ancestors.
uint64_t ControlGroupLeft() {
  std::ifstream cgroups("/proc/self/cgroup");
  std::string line;
  uint64_t left = kUnlimited;
  while (std::getline(cgroups, line)) {
    const auto lastColon = line.rfind(':');
    const auto firstColon = line.find(':');
    if (lastColon == std::string::npos) continue;
    const std::string controllers = line.substr(firstColon + 1, lastColon - firstColon - 1);
    std::string path = line.substr(lastColon + 1);
    const bool unified = controllers.empty();
    if (!unified && controllers.find("memory") == std::string::npos) continue;
    const std::string root = unified ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory";
    const std::string limitFile = unified ? "/memory.max" : "/memory.limit_in_bytes";
    const std::string usageFile = unified ? "/memory.current" : "/memory.usage_in_bytes";
    for (;;) {
      const uint64_t limit = ReadNumber(root + path + limitFile);
      if (limit != kUnlimited) {
        const uint64_t usage = ReadNumber(root + path + usageFile);
        if (usage != kUnlimited) left = std::min(left, limit > usage ? limit - usage : 0);
      }
      if (path.empty() || path == "/") break;
      path = path.substr(0, path.rfind('/'));
    }
  }
  return left;
}

// The machine's and the control groups' figures, read again at most once a second: a command that
// asks before each of thousands of small steps would otherwise spend its time opening these files,
// and one that ends within a second reads them once. What the process took since they were read is
// taken off them.
class SystemReading {
 public:
  uint64_t Left(const std::optional<ProcessSize>& size) {
    const std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (!readAt_ || now - *readAt_ > kLongest) {
      left_ = std::min(MeminfoAvailable(), ControlGroupLeft());
      residentThen_ = size ? size->resident : 0;
      readAt_ = now;
    }
    const uint64_t taken = size && size->resident > residentThen_ ? size->resident - residentThen_ : 0;
    return left_ > taken ? left_ - taken : 0;
  }

 private:
  static constexpr std::chrono::seconds kLongest{1};
  std::mutex mutex_;
  std::optional<std::chrono::steady_clock::time_point> readAt_;
  uint64_t left_ = kUnlimited;
  uint64_t residentThen_ = 0;
};

}  // namespace

uint64_t AvailableMemoryBytes() {
  static SystemReading* const reading = new SystemReading;
  const std::optional<ProcessSize> size = ReadProcessSize();
  return std::min(reading->Left(size), AddressSpaceLeft(size));
}

uint64_t AddressSpaceLeftBytes() { return AddressSpaceLeft(ReadProcessSize()); }

void ShareHeapUnderAddressLimit() {
  if (AddressSpaceLeftBytes() != kUnlimited) mallopt(M_ARENA_MAX, 1);
}

uint64_t ThreadStackBytes() {
  pthread_attr_t attributes;
  size_t bytes = 0;
  if (pthread_getattr_default_np(&attributes) != 0) return kLeastThreadStackBytes;
  pthread_attr_getstacksize(&attributes, &bytes);
  pthread_attr_destroy(&attributes);
  return bytes;
}

void SizeThreadStacksUnderAddressLimit() {
  const uint64_t room = AddressSpaceLeftBytes();
  if (room == kUnlimited) return;
  const uint64_t bytes = std::max(room / 16, kLeastThreadStackBytes);
  if (bytes >= ThreadStackBytes()) return;
  pthread_attr_t attributes;
  if (pthread_getattr_default_np(&attributes) != 0) return;
  if (pthread_attr_setstacksize(&attributes, static_cast<size_t>(bytes)) == 0)
    pthread_setattr_default_np(&attributes);
  pthread_attr_destroy(&attributes);
}

void EnsureMemoryAvailable(uint64_t bytes) {
  if (bytes > AvailableMemoryBytes()) throw EOutOfMemory();
}

uint64_t GrantMemory(uint64_t needed, uint64_t wanted) {
  const uint64_t available = AvailableMemoryBytes();
  if (needed > available) throw EOutOfMemory();
  return std::max(needed, std::min(wanted, available));
}

}  // namespace ombrelis
