#include "lv2/ControlPorts.h"

#include <bit>

namespace r318lv2 {

void ControlPorts::prepare(const std::vector<clap_id>& ids) {
  slots_.assign(ids.size(), Slot{});
  for (std::size_t i = 0; i < ids.size(); ++i) slots_[i].id = ids[i];
}

void ControlPorts::collect(r318face::InputEventList& events) noexcept {
  const bool adopt = adopt_.exchange(false);
  for (Slot& s : slots_) {
    if (!s.port) continue;
    const float value = *s.port;
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    if (s.taken && bits == s.bits) continue;
    s.bits = bits;
    s.taken = true;
    if (!adopt) events.push(s.id, value, 0);
  }
}

}  // namespace r318lv2
