#include "lv2/EditorTimers.h"

#include <algorithm>

namespace r318lv2 {

bool EditorTimers::add(uint32_t periodMs, clap_id* id) {
  if (!id) return false;
  const Clock::duration period = std::chrono::milliseconds(std::max<uint32_t>(periodMs, 1));
  timers_.push_back({next_, period, Clock::now() + period});
  *id = next_++;
  return true;
}

bool EditorTimers::remove(clap_id id) {
  const auto it = std::find_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
  if (it == timers_.end()) return false;
  timers_.erase(it);
  return true;
}

std::vector<clap_id> EditorTimers::dueAt(Clock::time_point now) {
  std::vector<clap_id> due;
  for (Timer& t : timers_) {
    if (now < t.due) continue;
    due.push_back(t.id);
    // A host that idles slowly gets one tick per idle call, not a burst to catch up.
    t.due = std::max(t.due + t.period, now);
  }
  return due;
}

}  // namespace r318lv2
