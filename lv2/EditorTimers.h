#pragma once
// The timers a CLAP editor registers with its host, run from the LV2 host's idle calls: each is due once its
// period has passed since it last ran.
#include <chrono>
#include <cstdint>
#include <vector>

#include <clap/id.h>

namespace r318lv2 {

class EditorTimers {
 public:
  using Clock = std::chrono::steady_clock;

  // [ui-thread]
  bool add(uint32_t periodMs, clap_id* id);
  bool remove(clap_id id);
  bool empty() const { return timers_.empty(); }

  // [ui-thread] Calls `fire(id)` for every timer due at `now`. `fire` may add or remove timers.
  template <class Fire>
  void run(Clock::time_point now, Fire&& fire) {
    for (clap_id id : dueAt(now)) fire(id);
  }

 private:
  std::vector<clap_id> dueAt(Clock::time_point now);

  struct Timer {
    clap_id id;
    Clock::duration period;
    Clock::time_point due;
  };
  std::vector<Timer> timers_;
  clap_id next_ = 1;
};

}  // namespace r318lv2
