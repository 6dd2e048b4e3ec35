/*
 * Runs a function on a new thread with a stack of the requested size, waits for it, and rethrows
 * in the caller whatever it threw. The Job lives on the caller's stack and only refers to the
 * function, so the join must come before RunWithStack returns.
 */
#include "measure/BigStack.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <exception>
#include <limits>

#include "platform/Exceptions.h"

namespace ombrelis {

namespace {

struct Job {
  const std::function<void()>& work;
  std::exception_ptr failure;
};

void* RunJob(void* argument) {
  auto* job = static_cast<Job*>(argument);
  try {
    // An exception that left a thread's start function would end the process, so it is stored for
    // the caller.
    job->work();
  } catch (...) {
    job->failure = std::current_exception();
  }
  return nullptr;
}

size_t RoundedStackSize(uint64_t stackBytes) {
  const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  // Rounds up to whole pages: with 4096-byte pages, 10000 becomes 14095 / 4096 * 4096 = 12288.
  const uint64_t rounded = (stackBytes + page - 1) / page * page;
  if (rounded > std::numeric_limits<size_t>::max() / 2) throw EOutOfMemory();
  return static_cast<size_t>(rounded);
}

// Starts the thread; on the given processor when there is one.
bool StartThread(pthread_t& thread, size_t stackSize, const cpu_set_t* processor, Job& job) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  bool ready = pthread_attr_setstacksize(&attributes, stackSize) == 0;
  if (ready && processor) ready = pthread_attr_setaffinity_np(&attributes, sizeof *processor, processor) == 0;
  const bool started = ready && pthread_create(&thread, &attributes, RunJob, &job) == 0;
  pthread_attr_destroy(&attributes);
  return started;
}

}  // namespace

void RunWithStack(uint64_t stackBytes, const std::function<void()>& work, Placement placement) {
  Job job{work, nullptr};
  const size_t stackSize = RoundedStackSize(stackBytes);
  cpu_set_t here;
  CPU_ZERO(&here);
  const int processor = placement == Placement::CallersProcessor ? sched_getcpu() : -1;
  if (processor >= 0) CPU_SET(processor, &here);
  pthread_t thread;
  // Placement is only a preference: if the pinned start fails, a second attempt lets the system
  // choose the processor.
  if (!(processor >= 0 && StartThread(thread, stackSize, &here, job)) &&
      !StartThread(thread, stackSize, nullptr, job)) {
    throw EOutOfMemory();
  }
  pthread_join(thread, nullptr);
  if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace ombrelis
