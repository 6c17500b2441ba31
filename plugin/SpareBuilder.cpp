#include "plugin/SpareBuilder.h"

#include <chrono>
#include <cstring>
#include <memory>

#include "plugin/Denormals.h"

namespace r318 {

namespace {

void deleteChain(Spare* node) {
  while (node) {
    Spare* next = node->next;
    delete node;
    node = next;
  }
}

}  // namespace

SpareBuilder::~SpareBuilder() { stop(); }

void SpareBuilder::start(double rate, const Controls& controls, int factor) {
  stop();
  rate_ = rate;
  stopping_ = false;
  {
    DenormalGuard guard;  // built as on the builder thread
    publish(buildSpare(rate, factor, controls, nullptr).release());
  }
  ++built_;
  request(controls, factor);
  builtSequence_ = wishSequence_.load();
  finishedSequence_ = builtSequence_;
  thread_ = std::thread([this] { run(); });
}

void SpareBuilder::stop() {
  if (thread_.joinable()) {
    stopping_ = true;
    wake_.release();
    thread_.join();
  }
  delete ready_.exchange(nullptr);
  deleteChain(retired_.exchange(nullptr));
}

void SpareBuilder::request(const Controls& controls, int factor) noexcept {
  uint64_t words[WORDS];
  std::memcpy(words, &controls, sizeof words);
  wishSequence_.fetch_add(1, std::memory_order_acq_rel);
  for (int i = 0; i < WORDS; ++i) wish_[i].store(words[i], std::memory_order_relaxed);
  wishFactor_.store(factor, std::memory_order_relaxed);
  wishSequence_.fetch_add(1, std::memory_order_release);
  wake_.release();
}

bool SpareBuilder::takeWish(Controls& controls, int& factor) {
  for (;;) {
    const uint64_t before = wishSequence_.load(std::memory_order_acquire);
    if (before == builtSequence_) return false;
    if (before % 2 == 1) {
      std::this_thread::yield();
      continue;
    }
    uint64_t words[WORDS];
    for (int i = 0; i < WORDS; ++i) words[i] = wish_[i].load(std::memory_order_relaxed);
    factor = wishFactor_.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (wishSequence_.load(std::memory_order_relaxed) != before) continue;
    std::memcpy(&controls, words, sizeof words);
    builtSequence_ = before;
    return true;
  }
}

void SpareBuilder::publish(Spare* spare) noexcept { delete ready_.exchange(spare); }

void SpareBuilder::freeRetired() noexcept { deleteChain(retired_.exchange(nullptr)); }

// [builder-thread]
void SpareBuilder::run() {
  DenormalGuard guard;
  while (!stopping_) {
    wake_.acquire();
    freeRetired();
    Controls controls;
    int factor = 1;
    while (!stopping_ && takeWish(controls, factor)) {
      try {
        std::unique_ptr<Spare> spare = buildSpare(rate_, factor, controls, &stopping_);
        if (spare) {
          publish(spare.release());
          ++built_;
        }
      } catch (...) {
        // Out of memory: the rig rebuilds in place when it finds no spare.
      }
      finishedSequence_ = builtSequence_;
    }
  }
}

Spare* SpareBuilder::take(bool wait) noexcept {
  // Offline only: the builder is at work on the last wish, which takes a millisecond or so.
  while (wait && finishedSequence_.load() != wishSequence_.load() && thread_.joinable() && !stopping_)
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  return ready_.exchange(nullptr);
}

void SpareBuilder::retire(Spare* spare) noexcept {
  Spare* head = retired_.load();
  do {
    spare->next = head;
  } while (!retired_.compare_exchange_weak(head, spare));
  wake_.release();
}

}  // namespace r318
