/*
 * Runs work on a new thread with a stack of the requested size while the caller waits, which lets
 * the job live on the caller's stack. An exception from the work is kept in the job and rethrown
 * in the caller after the join.
 */
#include "BigStack.h"

#include <pthread.h>
#include <unistd.h>

#include <exception>
#include <limits>

#include "Exceptions.h"

namespace {

struct Job {
  const std::function<void()>& work;
  std::exception_ptr failure;
};

void* RunJob(void* argument) {
  auto* job = static_cast<Job*>(argument);
  try {
    job->work();
  } catch (...) {
    // An exception must not leave a thread's start routine: that would end the program.
    job->failure = std::current_exception();
  }
  return nullptr;
}

size_t RoundedStackSize(uint64_t stackBytes) {
  const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  // Rounds up to whole pages: with pages of 4096 bytes, 5000 becomes 8192.
  const uint64_t rounded = (stackBytes + page - 1) / page * page;
  if (rounded > std::numeric_limits<size_t>::max() / 2) throw EOutOfMemory();
  return static_cast<size_t>(rounded);
}

}  // namespace

void RunWithStack(uint64_t stackBytes, const std::function<void()>& work) {
  Job job{work, nullptr};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_t thread;
  const bool started = pthread_attr_setstacksize(&attributes, RoundedStackSize(stackBytes)) == 0 &&
                       pthread_create(&thread, &attributes, RunJob, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) throw EOutOfMemory();
  pthread_join(thread, nullptr);
  if (job.failure) std::rethrow_exception(job.failure);
}
