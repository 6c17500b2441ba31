#pragma once
// Worker threads that run a batch of tasks side by side with the calling thread: what the host lends a plug-in
// through "clap.thread-pool". Created with the host, never during processing.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace r318host {

class WorkerPool {
 public:
  using Task = void (*)(void* context, uint32_t index);

  explicit WorkerPool(int workers);
  ~WorkerPool();  // stops and joins the workers
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs task(context, k) once for every k in 0 .. count - 1, on the workers and the calling thread; returns
  // once all have run. One batch at a time.
  void run(uint32_t count, Task task, void* context);

 private:
  void work();
  void runClaimed();

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  uint64_t batch_ = 0;  // counts batches; a new one wakes the workers
  uint32_t count_ = 0, next_ = 0, finished_ = 0;
  Task task_ = nullptr;
  void* context_ = nullptr;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace r318host
