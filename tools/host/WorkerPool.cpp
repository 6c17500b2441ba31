#include "tools/host/WorkerPool.h"

namespace r318host {

WorkerPool::WorkerPool(int workers) {
  for (int k = 0; k < workers; ++k) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::run(uint32_t count, Task task, void* context) {
  if (count == 0) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = task;
    context_ = context;
    count_ = count;
    next_ = finished_ = 0;
    ++batch_;
  }
  wake_.notify_all();
  runClaimed();
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return finished_ == count_; });
}

// Takes tasks of the current batch until none is left.
void WorkerPool::runClaimed() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (next_ < count_) {
    const uint32_t k = next_++;
    const Task task = task_;
    void* const context = context_;
    lock.unlock();
    task(context, k);
    lock.lock();
    if (++finished_ == count_) done_.notify_all();
  }
}

void WorkerPool::work() {
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || batch_ != seen; });
      if (stopping_) return;
      seen = batch_;
    }
    runClaimed();
  }
}

}  // namespace r318host
