#pragma once
// The parameter ports of one LV2 instance, turned into CLAP parameter events at the start of each block: a
// port whose value moved since the block before becomes one event. A port left unconnected never moves.
// NaN and out-of-range values reach the plug-in as they are; it ignores or clamps them as it does any host's.
#include <atomic>
#include <cstdint>
#include <vector>

#include <clap/id.h>

#include "face/EventLists.h"

namespace r318lv2 {

class ControlPorts {
 public:
  // [main-thread] One port per parameter, in port order, carrying the CLAP parameter of that id.
  void prepare(const std::vector<clap_id>& ids);
  uint32_t size() const { return static_cast<uint32_t>(slots_.size()); }

  // [audio-thread] LV2 connect_port of parameter port i.
  void connect(uint32_t i, const float* port) noexcept { slots_[i].port = port; }

  // [audio-thread, or main-thread before activation] An event for every connected port whose value differs
  // from the one last taken; the first time, every connected port.
  void collect(r318face::InputEventList& events) noexcept;

  // [main-thread] A restored state stands until a port really moves: the next block takes the ports' values
  // as they are then, without sending them.
  void adoptAtNextBlock() noexcept { adopt_ = true; }

 private:
  struct Slot {
    clap_id id = CLAP_INVALID_ID;
    const float* port = nullptr;
    uint32_t bits = 0;  // bit pattern of the value last taken, so a NaN compares equal to itself
    bool taken = false;
  };
  std::vector<Slot> slots_;
  std::atomic<bool> adopt_{false};
};

}  // namespace r318lv2
