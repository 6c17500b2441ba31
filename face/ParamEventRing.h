#pragma once
// Parameter events from the audio thread to the main thread: a single-producer, single-consumer ring of
// fixed capacity that never allocates or waits once it is sized.
#include <atomic>
#include <cstdint>
#include <vector>

#include "face/ParamEvent.h"

namespace r318face {

class ParamEventRing {
 public:
  // [main-thread, while nobody pushes or pops] Room for at least `capacity` events; empties the ring.
  void reserve(uint32_t capacity);

  // [producer] False, keeping nothing, when the ring is full.
  bool push(const ParamEvent& event) noexcept;
  // [consumer] False when the ring is empty.
  bool pop(ParamEvent& event) noexcept;

 private:
  std::vector<ParamEvent> slots_;
  uint32_t mask_ = 0;
  std::atomic<uint32_t> head_{0};  // next slot to write, owned by the producer
  std::atomic<uint32_t> tail_{0};  // next slot to read, owned by the consumer
};

}  // namespace r318face
