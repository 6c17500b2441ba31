#pragma once
// The rig's spares, built on a thread of their own: the audio thread posts the controls it wants a spare for and
// wakes the builder; the builder publishes the finished spare in a one-place slot and frees what the audio
// thread retires. The audio thread's side is lock- and allocation-free: atomics, and a semaphore's release.
#include <atomic>
#include <cstdint>
#include <semaphore>
#include <thread>

#include "amp/Rig.h"

namespace r318 {

class SpareBuilder final : public SpareSource {
 public:
  SpareBuilder() = default;
  SpareBuilder(const SpareBuilder&) = delete;
  SpareBuilder& operator=(const SpareBuilder&) = delete;
  ~SpareBuilder();

  // Starts the builder for amplifiers at `rate`, with a first spare at `controls` built before it returns.
  // [main-thread & !active]
  void start(double rate, const Controls& controls, int factor);
  // Stops the builder and frees every spare. [main-thread & !active]
  void stop();

  // [audio-thread]
  void request(const Controls& controls, int factor) noexcept override;
  Spare* take(bool wait) noexcept override;
  void retire(Spare* spare) noexcept override;

  // Spares built so far, the first included; for tests. [any-thread]
  int built() const noexcept { return built_.load(); }

 private:
  static constexpr int WORDS = sizeof(Controls) / sizeof(uint64_t);
  static_assert(sizeof(Controls) == WORDS * sizeof(uint64_t));

  void run();
  // The wish last posted, read consistently; false when it is the one built last.
  bool takeWish(Controls& controls, int& factor);
  void publish(Spare* spare) noexcept;
  void freeRetired() noexcept;

  double rate_ = 48000.0;
  std::thread thread_;
  std::counting_semaphore<> wake_{0};
  std::atomic<bool> stopping_{false};
  // The wish, as a sequence lock: odd while the audio thread writes it.
  std::atomic<uint64_t> wishSequence_{0};
  std::atomic<uint64_t> wish_[WORDS] = {};
  std::atomic<int> wishFactor_{1};
  uint64_t builtSequence_ = 0;                 // builder thread: the wish it took last
  std::atomic<uint64_t> finishedSequence_{0};  // the wish whose spare is published (or failed)
  std::atomic<Spare*> ready_{nullptr};
  std::atomic<Spare*> retired_{nullptr};
  std::atomic<int> built_{0};
};

}  // namespace r318
