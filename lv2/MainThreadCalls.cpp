#include "lv2/MainThreadCalls.h"

namespace r318lv2 {

MainThreadCalls::MainThreadCalls(const LV2_Worker_Schedule* schedule, std::function<void()> call)
    : schedule_(schedule && schedule->schedule_work ? schedule : nullptr), call_(std::move(call)) {
  if (!schedule_) thread_ = std::thread([this] { loop(); });
}

MainThreadCalls::~MainThreadCalls() {
  if (!thread_.joinable()) return;
  quit_ = true;
  if (!posted_.exchange(true)) wake_.release();
  thread_.join();
}

void MainThreadCalls::dispatch() noexcept {
  if (!wanted_.exchange(false)) return;
  if (!schedule_) {
    if (!posted_.exchange(true)) wake_.release();
    return;
  }
  static const char TOKEN = 0;
  // A full worker queue keeps the request for the next run.
  if (schedule_->schedule_work(schedule_->handle, sizeof TOKEN, &TOKEN) != LV2_WORKER_SUCCESS) wanted_ = true;
}

void MainThreadCalls::loop() {
  for (;;) {
    wake_.acquire();
    posted_ = false;
    if (quit_) return;
    try {
      call_();
    } catch (...) {
      // A failed call is dropped, as a host's main loop would; the next request calls again.
    }
  }
}

}  // namespace r318lv2
