#include "system/RemovalOnSignal.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "system/Exceptions.h"

namespace ombrelis {

namespace {

constexpr int kSlots = 32;
constexpr int kStopSignals[] = {SIGHUP, SIGINT, SIGPIPE, SIGTERM};

enum SlotState : int { kFree, kFilling, kReady };

// What the handler reads. A slot is filled while it is not ready, so the handler never sees half a
// path; everything in it is plain memory or lock-free atomics, which a handler may touch.
struct Slot {
  std::atomic<int> state{kFree};
  RemovalOnSignal::Kind kind = RemovalOnSignal::Kind::File;
  std::atomic<uint64_t> numbered{0};
  char path[PATH_MAX];
};

Slot slots[kSlots];

// "directory/number" into buffer, without the library's formatting, which a handler may not call.
void NumberedPath(const char* directory, uint64_t number, char* buffer, size_t size) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  const size_t length = std::strlen(directory);
  if (length + 1 + static_cast<size_t>(count) + 1 > size) {
    buffer[0] = '\0';
    return;
  }
  std::memcpy(buffer, directory, length);
  buffer[length] = '/';
  for (int i = 0; i < count; ++i) buffer[length + 1 + i] = digits[count - 1 - i];
  buffer[length + 1 + count] = '\0';
}

void RemoveEverything() {
  char buffer[PATH_MAX];
  for (Slot& slot : slots) {
    if (slot.state.load() != kReady) continue;
    if (slot.kind == RemovalOnSignal::Kind::File) {
      unlink(slot.path);
      continue;
    }
    const uint64_t count = slot.numbered.load();
    for (uint64_t n = 0; n < count; ++n) {
      NumberedPath(slot.path, n, buffer, sizeof buffer);
      if (buffer[0] != '\0') unlink(buffer);
    }
    rmdir(slot.path);
  }
}

void OnStopSignal(int signal) {
  const int saved = errno;
  RemoveEverything();
  errno = saved;
  // The handler was installed to run once: the signal's own action is back, and ends the process as
  // soon as this handler returns and unblocks it.
  raise(signal);
}

void InstallHandlers() {
  for (const int signal : kStopSignals) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace

RemovalOnSignal::RemovalOnSignal(const std::string& path, Kind kind) : slot_(-1) {
  static std::once_flag installed;
  std::call_once(installed, InstallHandlers);
  if (path.size() + 24 >= PATH_MAX) throw Exception("chemin trop long : « " + path + " »");
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    slots[i].kind = kind;
    slots[i].numbered.store(0);
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].state.store(kReady);
    slot_ = i;
    return;
  }
  throw Exception("trop de fichiers temporaires à la fois");
}

RemovalOnSignal::~RemovalOnSignal() { slots[slot_].state.store(kFree); }

void RemovalOnSignal::NumberedFiles(uint64_t count) { slots[slot_].numbered.store(count); }

}  // namespace ombrelis
