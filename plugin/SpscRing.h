#pragma once
// A single-producer, single-consumer ring of fixed capacity in the object itself: it never allocates, locks or
// waits. The editor's edits reach the audio thread through one.
#include <array>
#include <atomic>
#include <cstdint>

namespace r318 {

template <class T, uint32_t CAPACITY>
class SpscRing {
  static_assert(CAPACITY >= 2 && (CAPACITY & (CAPACITY - 1)) == 0, "a power of two");

 public:
  // [producer] How many more items fit.
  uint32_t room() const noexcept {
    const uint32_t head = head_.load(std::memory_order_relaxed);
    const uint32_t tail = tail_.load(std::memory_order_acquire);
    return (tail - head - 1) & (CAPACITY - 1);
  }

  // [producer] False, keeping nothing, when the ring is full.
  bool push(const T& item) noexcept {
    const uint32_t head = head_.load(std::memory_order_relaxed);
    const uint32_t next = (head + 1) & (CAPACITY - 1);
    if (next == tail_.load(std::memory_order_acquire)) return false;  // one slot stays free: full is not empty
    slots_[head] = item;
    head_.store(next, std::memory_order_release);
    return true;
  }

  // [consumer] False when the ring is empty.
  bool pop(T& item) noexcept {
    const uint32_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) return false;
    item = slots_[tail];
    tail_.store((tail + 1) & (CAPACITY - 1), std::memory_order_release);
    return true;
  }

 private:
  std::array<T, CAPACITY> slots_{};
  std::atomic<uint32_t> head_{0};  // next slot to write, the producer's
  std::atomic<uint32_t> tail_{0};  // next slot to read, the consumer's
};

}  // namespace r318
