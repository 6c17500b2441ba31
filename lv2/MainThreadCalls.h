#pragma once
// The plug-in's requests for a main-thread callback (CLAP's request_callback), which LV2 hosts have no
// answer to. A request is only noted where it is made; the end of the next run passes it on to the host's
// worker when the host offers one, else to a thread of our own that sleeps until it is asked. Either way the
// call runs off the audio thread, and the audio thread never waits for it.
#include <atomic>
#include <functional>
#include <semaphore>
#include <thread>

#include <lv2/worker/worker.h>

namespace r318lv2 {

class MainThreadCalls {
 public:
  // [main-thread] `call` runs for each request passed on: inside the host's work() when `schedule` is given,
  // else on our own thread, started here.
  MainThreadCalls(const LV2_Worker_Schedule* schedule, std::function<void()> call);
  ~MainThreadCalls();  // stops our thread, if any
  MainThreadCalls(const MainThreadCalls&) = delete;
  MainThreadCalls& operator=(const MainThreadCalls&) = delete;

  bool usesHostWorker() const { return schedule_ != nullptr; }

  // [thread-safe]
  void request() noexcept { wanted_ = true; }
  // [audio-thread] At the end of run: passes a pending request on.
  void dispatch() noexcept;
  // [worker-thread] The host's work() for a request we scheduled.
  void work() { call_(); }

 private:
  void loop();

  const LV2_Worker_Schedule* schedule_;
  std::function<void()> call_;
  std::atomic<bool> wanted_{false};
  std::atomic<bool> quit_{false};
  std::atomic<bool> posted_{false};  // wake_ released and not yet taken: never release it twice
  std::binary_semaphore wake_{0};
  std::thread thread_;
};

}  // namespace r318lv2
