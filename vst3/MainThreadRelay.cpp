#include "vst3/MainThreadRelay.h"

namespace r318vst3 {

void MainThreadRelay::start(std::function<void()> work) {
  stop();
  work_ = std::move(work);
  stopping_ = false;
  pending_ = false;
  thread_ = std::thread([this] { run(); });
}

void MainThreadRelay::stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  if (!pending_.exchange(true)) wake_.release();
  thread_.join();
  // A request that woke the semaphore after the thread had stopped would leave it set for the next start.
  (void)wake_.try_acquire();
}

void MainThreadRelay::request() noexcept {
  // One release per run of requests: the semaphore is binary, and the flag keeps it from overflowing.
  if (!pending_.exchange(true)) wake_.release();
}

void MainThreadRelay::run() {
  for (;;) {
    wake_.acquire();
    if (stopping_) return;
    pending_ = false;
    try {
      work_();
    } catch (...) {
      // The plug-in's callback must not end the thread; the next request tries again.
    }
  }
}

}  // namespace r318vst3
