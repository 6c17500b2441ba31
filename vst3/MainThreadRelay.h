#pragma once
// Answers the plug-in's requests for on_main_thread. VST3 gives a plug-in no way to ask the host's main thread
// for a call (a run loop is offered only to an open editor), so a thread of the face's own makes the calls.
// The work it runs takes the lock that serialises all of the face's main-thread calls into the plug-in, so the
// plug-in still sees one main-thread call at a time.
#include <atomic>
#include <functional>
#include <semaphore>
#include <thread>

namespace r318vst3 {

class MainThreadRelay {
 public:
  MainThreadRelay() = default;
  ~MainThreadRelay() { stop(); }
  MainThreadRelay(const MainThreadRelay&) = delete;
  MainThreadRelay& operator=(const MainThreadRelay&) = delete;

  // [main-thread] Starts the thread, which runs `work` once for every run of requests.
  void start(std::function<void()> work);
  // [main-thread] Ends and joins the thread; requests not served yet are dropped.
  void stop();

  // [thread-safe] Never blocks and never allocates: the audio thread may call it.
  void request() noexcept;

 private:
  void run();

  std::function<void()> work_;
  std::binary_semaphore wake_{0};
  std::atomic<bool> pending_{false};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace r318vst3
