#include "sort/BigStack.h"

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <exception>
#include <limits>

#include "system/Exceptions.h"

namespace ombrelis {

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
    job->failure = std::current_exception();
  }
  return nullptr;
}

size_t RoundedStackSize(uint64_t stackBytes) {
  const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  const uint64_t rounded = (stackBytes + page - 1) / page * page;
  if (rounded > std::numeric_limits<size_t>::max() / 2) throw EOutOfMemory();
  return static_cast<size_t>(rounded);
}

// The thread's stack, mapped without reserving memory or swap for it: the system commits a page
// only when the recursion first reaches it, so a stack sized for a worst case that the input never
// comes near costs address space alone. The lowest page stays inaccessible, so that running off the
// end faults at once instead of writing over whatever lies below.
class StackMapping {
 public:
  explicit StackMapping(size_t stackSize)
      : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))),
        size_(stackSize + page_),
        base_(mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0)) {
    if (base_ == MAP_FAILED) throw EOutOfMemory();
    mprotect(base_, page_, PROT_NONE);
  }
  ~StackMapping() { munmap(base_, size_); }
  StackMapping(const StackMapping&) = delete;
  StackMapping& operator=(const StackMapping&) = delete;

  void* Stack() const { return static_cast<char*>(base_) + page_; }
  size_t StackSize() const { return size_ - page_; }

 private:
  const size_t page_;
  const size_t size_;
  void* const base_;
};

// Starts the thread; on the given processor when there is one.
bool StartThread(pthread_t& thread, const StackMapping& stack, const cpu_set_t* processor, Job& job) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  bool ready = pthread_attr_setstack(&attributes, stack.Stack(), stack.StackSize()) == 0;
  if (ready && processor) ready = pthread_attr_setaffinity_np(&attributes, sizeof *processor, processor) == 0;
  const bool started = ready && pthread_create(&thread, &attributes, RunJob, &job) == 0;
  pthread_attr_destroy(&attributes);
  return started;
}

}  // namespace

void RunWithStack(uint64_t stackBytes, const std::function<void()>& work, Placement placement) {
  Job job{work, nullptr};
  const StackMapping stack(RoundedStackSize(stackBytes));
  cpu_set_t here;
  CPU_ZERO(&here);
  const int processor = placement == Placement::CallersProcessor ? sched_getcpu() : -1;
  if (processor >= 0) CPU_SET(processor, &here);
  pthread_t thread;
  if (!(processor >= 0 && StartThread(thread, stack, &here, job)) &&
      !StartThread(thread, stack, nullptr, job)) {
    throw EOutOfMemory();
  }
  pthread_join(thread, nullptr);
  if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace ombrelis
