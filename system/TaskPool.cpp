#include "system/TaskPool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

namespace ombrelis {

unsigned AvailableCores() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<unsigned>(count);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

TaskPool::TaskPool(unsigned threads) {
  for (unsigned k = 1; k < threads; ++k) {
    try {
      workers_.emplace_back([this] { WorkerLoop(); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

TaskPool::~TaskPool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void TaskPool::Spawn(std::function<void()> task) {
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    ++unfinished_;
  }
  wake_.notify_one();
}

// Takes the task at the head of the queue, runs it without the lock and counts it done.
void TaskPool::RunTask(std::unique_lock<std::mutex>& lock) {
  std::function<void()> task = std::move(queue_.front());
  queue_.pop_front();
  lock.unlock();
  std::exception_ptr failure;
  try {
    task();
  } catch (...) {
    failure = std::current_exception();
  }
  task = nullptr;
  lock.lock();
  if (failure && !failure_) failure_ = failure;
  if (--unfinished_ == 0) wake_.notify_all();
}

void TaskPool::WorkerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;
    RunTask(lock);
  }
}

void TaskPool::RunAll() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!queue_.empty()) {
      RunTask(lock);
    } else if (unfinished_ == 0) {
      break;
    } else {
      wake_.wait(lock);
    }
  }
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

namespace {

// One ParallelFor's shared state. Helpers that start after every index was claimed only look at the
// counter, so the state is shared and outlives the call; the body is touched only by a claim.
struct Blocks {
  Blocks(size_t count, const std::function<void(size_t)>& body) : count(count), body(body) {}

  void Work() {
    for (size_t index = next.fetch_add(1); index < count; index = next.fetch_add(1)) {
      try {
        body(index);
      } catch (...) {
        const std::lock_guard lock(failureMutex);
        if (!failure) failure = std::current_exception();
      }
      if (done.fetch_add(1) + 1 == count) done.notify_all();
    }
  }

  void WaitUntilDone() {
    for (size_t seen = done.load(); seen < count; seen = done.load()) done.wait(seen);
  }

  const size_t count;
  const std::function<void(size_t)>& body;
  std::atomic<size_t> next{0};
  std::atomic<size_t> done{0};
  std::mutex failureMutex;
  std::exception_ptr failure;
};

}  // namespace

void TaskPool::ParallelFor(size_t count, const std::function<void(size_t)>& body) {
  if (count == 0) return;
  std::shared_ptr<Blocks> blocks;
  try {
    blocks = std::make_shared<Blocks>(count, body);
  } catch (const std::bad_alloc&) {
    // Without room to share the work, the caller does it all.
    for (size_t k = 0; k < count; ++k) body(k);
    return;
  }
  const size_t helpers = std::min<size_t>(count - 1, workers_.size());
  // A helper that cannot be queued leaves its share to the others.
  try {
    for (size_t k = 0; k < helpers; ++k) Spawn([blocks] { blocks->Work(); });
  } catch (const std::bad_alloc&) {
  }
  blocks->Work();
  blocks->WaitUntilDone();
  const std::lock_guard lock(blocks->failureMutex);
  if (blocks->failure) std::rethrow_exception(blocks->failure);
}

void TaskPool::ParallelForRanges(size_t count, size_t size, const std::function<void(size_t, size_t)>& body) {
  ParallelFor((count + size - 1) / size, [&](size_t k) { body(k * size, std::min(count, (k + 1) * size)); });
}

}  // namespace ombrelis
