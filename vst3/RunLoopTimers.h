#pragma once
// The plug-in's CLAP timers on the host's Linux run loop, the VST3 way to get called on the main thread while
// an editor is open. A timer registered while the face has no run loop waits, and goes onto the next one the
// host gives; taking the run loop away takes the timers off it, without forgetting them.
#include <atomic>
#include <functional>
#include <vector>

#include <clap/id.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/gui/iplugview.h>

namespace r318vst3 {

class RunLoopTimers {
 public:
  // `tick` is called on the run loop's thread with the CLAP id of the timer that fired.
  explicit RunLoopTimers(std::function<void(clap_id)> tick);
  ~RunLoopTimers();
  RunLoopTimers(const RunLoopTimers&) = delete;
  RunLoopTimers& operator=(const RunLoopTimers&) = delete;

  // [main-thread]
  clap_id add(uint32_t periodMs);
  bool remove(clap_id id);
  // [main-thread] Moves every timer onto `loop`; null takes them off the current one.
  void attach(Steinberg::Linux::IRunLoop* loop);
  bool attachedTo(Steinberg::Linux::IRunLoop* loop) const { return loop_.get() == loop; }

 private:
  class Handler;
  struct Timer {
    clap_id id;
    uint32_t periodMs;
    Steinberg::IPtr<Handler> handler;
  };
  void putOnLoop(Timer& t);
  void takeOffLoop(Timer& t);

  std::function<void(clap_id)> tick_;
  std::vector<Timer> timers_;
  Steinberg::IPtr<Steinberg::Linux::IRunLoop> loop_;
  clap_id nextId_ = 1;
};

}  // namespace r318vst3
