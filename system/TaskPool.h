#pragma once
// A fixed set of threads that run tasks from one shared queue. Work that splits as it goes (a sort
// that finds its groups while it runs) spawns a task per large piece, and whichever thread is free
// takes the next one; a loop over blocks is shared the same way, its caller working alongside.
// Everything synchronises through the standard library's mutexes and atomics, which the thread
// sanitizer sees.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ombrelis {

// The processors this process may run on (its affinity mask), at least 1.
unsigned AvailableCores();

class TaskPool {
 public:
  // A pool of that many threads, the caller's included. When the system refuses a thread, the pool
  // goes on with those it has: the work gets done either way, at worst by the caller alone.
  explicit TaskPool(unsigned threads);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // The threads that work, the caller's included.
  unsigned Threads() const noexcept { return static_cast<unsigned>(workers_.size()) + 1; }

  // Queues a task; any thread of the pool may run it, the caller of RunAll included.
  void Spawn(std::function<void()> task);

  // Runs queued tasks on the calling thread too, until every task and those they spawned are done.
  // The first exception a task raised is raised again here.
  void RunAll();

  // Calls body(0) to body(count - 1), spread over the threads that are free; the caller takes its
  // share and returns when every call is over. Tasks may call it.
  void ParallelFor(size_t count, const std::function<void(size_t)>& body);

  // ParallelFor over the ranges of [0, count) of size items each, the last one shorter: body(begin,
  // end) for each.
  void ParallelForRanges(size_t count, size_t size, const std::function<void(size_t, size_t)>& body);

 private:
  void WorkerLoop();
  void RunTask(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  size_t unfinished_ = 0;  // tasks queued or running
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> workers_;
};

}  // namespace ombrelis
