#include "face/ParamEventRing.h"

namespace r318face {

void ParamEventRing::reserve(uint32_t capacity) {
  uint32_t size = 2;
  while (size < capacity + 1) size *= 2;  // one slot stays free to tell full from empty
  slots_.assign(size, ParamEvent{});
  mask_ = size - 1;
  head_ = 0;
  tail_ = 0;
}

bool ParamEventRing::push(const ParamEvent& event) noexcept {
  const uint32_t head = head_.load(std::memory_order_relaxed);
  const uint32_t next = (head + 1) & mask_;
  if (slots_.empty() || next == tail_.load(std::memory_order_acquire)) return false;
  slots_[head] = event;
  head_.store(next, std::memory_order_release);
  return true;
}

bool ParamEventRing::pop(ParamEvent& event) noexcept {
  const uint32_t tail = tail_.load(std::memory_order_relaxed);
  if (tail == head_.load(std::memory_order_acquire)) return false;
  event = slots_[tail];
  tail_.store((tail + 1) & mask_, std::memory_order_release);
  return true;
}

}  // namespace r318face
