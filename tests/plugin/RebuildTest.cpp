// Changing the oversampling while running: the background rebuild, the hand-over with its fades, a
// change of mind before the build ends, and deactivation in the middle of a build. The audio thread
// and the host's main thread are separate threads here, as in a DAW.
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/plugin/InProcess.h"

using namespace r318test;
using Clock = std::chrono::steady_clock;

namespace {

template <class Pred>
bool waitFor(Pred done, double seconds = 60) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

class Rebuild : public InProcess {
 protected:
  bool nothingLeft() {
    return !p.rebuild.pendingPair.load() && !p.audio.incomingPair && !p.rebuild.retiredPairs.load() &&
           !p.rebuild.workerBusy;
  }
};

TEST_F(Rebuild, TwoToFourTimesWhileAudioRuns) {
  ACTIVATE_OR_SKIP(48000, 256);
  ASSERT_EQ(p.shared.activeOversampling, 2);
  runMono(sine(1024, 120, 0.5));

  constexpr int BLOCK = 256;
  std::vector<float> out;
  std::vector<std::size_t> swapBlocks, fadeStarts;
  std::atomic<bool> done{false};
  events.paramValue(r318::P_OVERSAMPLING, 2);
  // The audio thread runs at about twice real time until the new amplifier has faded in (at most 60 s).
  std::thread audio([&] {
    const Signal in = sine(BLOCK * 1000, 187.5, 0.5);  // one period per block: loops without a jump
    const auto end = Clock::now() + std::chrono::seconds(60);
    for (std::size_t b = 0; !done && Clock::now() < end; ++b) {
      const int before = p.shared.activeOversampling;
      const bool waiting = p.audio.incomingPair != nullptr;
      const std::size_t at = (b % 1000) * BLOCK;
      const Signal o = runMono(Signal(in.begin() + at, in.begin() + at + BLOCK), BLOCK);
      out.insert(out.end(), o.begin(), o.end());
      if (p.shared.activeOversampling != before) swapBlocks.push_back(b);
      if (!waiting && p.audio.incomingPair) fadeStarts.push_back(b);
      if (p.shared.activeOversampling == 4 && p.audio.rig->fadeDirection() == 0) done = true;
      std::this_thread::sleep_for(std::chrono::microseconds(2500));
    }
    done = true;
  });
  while (!done) {
    inst.pumpMainThread();
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  audio.join();
  inst.pumpMainThread();  // frees the retired pair

  ASSERT_EQ(p.shared.activeOversampling, 4);
  ASSERT_EQ(swapBlocks.size(), 1u);
  EXPECT_EQ(inst.latency->get(inst.plugin()), 31u);
  EXPECT_TRUE(nothingLeft());

  // Silence runs from the end of the 3 ms fade-out to the swap at a block start (plus the fade-in's first
  // sample, whose weight is 0); the signal is never silent anywhere else.
  const std::size_t swapAt = swapBlocks[0] * BLOCK;
  std::size_t firstZero = swapAt;
  while (firstZero > 0 && out[firstZero - 1] == 0.0f) --firstZero;
  ASSERT_LT(firstZero, swapAt);
  EXPECT_EQ(out[swapAt], 0.0f);
  EXPECT_NE(out[swapAt + 1], 0.0f);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i < firstZero || i > swapAt) {
      ASSERT_NE(out[i], 0.0f) << i;
    }
  }
  // The fade-out starts with the block that took the new pair over and lasts 3 ms (144 samples).
  ASSERT_EQ(fadeStarts.size(), 1u);
  EXPECT_EQ(firstZero, fadeStarts[0] * BLOCK + 144);
}

TEST_F(Rebuild, ChangeOfMindBeforeTheBuildEndsNeedsNoRebuild) {
  ACTIVATE_OR_SKIP(44100, 256);
  inst.setByFlush(r318::P_OVERSAMPLING, 2);
  ASSERT_TRUE(inst.pumpMainThread());
  EXPECT_TRUE(p.rebuild.workerBusy);
  inst.setByFlush(r318::P_OVERSAMPLING, 1);  // back to 2x while the 4x build runs
  ASSERT_TRUE(waitFor([&] { return p.rebuild.pendingPair.load() != nullptr || !p.rebuild.workerBusy; }));

  const Signal out = runMono(sine(512, 200, 0.5), 256);  // the stale pair is discarded on arrival
  EXPECT_EQ(p.audio.rig->fadeDirection(), 0);
  for (float x : out) ASSERT_NE(x, 0.0f);
  EXPECT_TRUE(inst.pumpMainThread());
  EXPECT_EQ(p.shared.activeOversampling, 2);
  EXPECT_TRUE(nothingLeft());
}

TEST_F(Rebuild, DeactivationDuringABuildWaitsAndLeavesNothing) {
  ACTIVATE_OR_SKIP(32000, 256);
  inst.setByFlush(r318::P_OVERSAMPLING, 2);
  ASSERT_TRUE(inst.pumpMainThread());
  ASSERT_TRUE(p.rebuild.workerBusy);
  inst.deactivate();
  EXPECT_FALSE(p.rebuild.worker.joinable());
  EXPECT_TRUE(nothingLeft());
  EXPECT_FALSE(p.audio.rig->ready());
  EXPECT_FALSE(p.rebuild.rebuildAbort);
}

TEST_F(Rebuild, InactiveChangeStartsNothingAndActivationUsesTheNewFactor) {
  inst.setByFlush(r318::P_OVERSAMPLING, 2);
  p.setValue(r318::P_OVERSAMPLING, 0);  // the editor path calls on_main_thread at once
  inst.pumpMainThread();
  EXPECT_FALSE(p.rebuild.workerBusy);
  EXPECT_FALSE(p.rebuild.worker.joinable());
  ACTIVATE_OR_SKIP(48000, 256);
  EXPECT_EQ(p.shared.activeOversampling, 1);
}

// A change that comes with the first block after activation is taken at once, from the amplifiers that stand by
// since activation. One that comes with another block that resets the amplifier (the first after the host's
// reset), with a block of an idle instance, or while a build for another factor runs, is still taken: the
// amplifier ends up at the factor the control shows, so the editor's "switching ..." ends.
TEST_F(Rebuild, ChangeWithAResettingIdleOrBusyBlockIsTaken) {
  ACTIVATE_OR_SKIP(48000, 256);
  ASSERT_EQ(p.shared.activeOversampling, 2);
  const Signal sound = sine(256, 187.5, 0.5), silence(256, 0.0f);
  // Blocks of `in` with the main thread served between them, until the amplifier runs at `factor` (60 s at most).
  auto settlesAt = [&](int factor, const Signal& in) {
    return waitFor([&] {
      runMono(in);
      inst.pumpMainThread();
      return p.shared.activeOversampling == factor && !p.rebuild.workerBusy && !p.audio.incomingPair;
    });
  };
  events.paramValue(r318::P_OVERSAMPLING, 2);
  runMono(sound);
  EXPECT_EQ(p.shared.activeOversampling, 4) << "with the first block after activation";
  EXPECT_TRUE(inst.pumpMainThread());  // frees the amplifiers that stood by
  EXPECT_TRUE(nothingLeft());

  inst.plugin()->reset(inst.plugin());
  events.paramValue(r318::P_OVERSAMPLING, 0);
  EXPECT_TRUE(settlesAt(1, sound)) << "with the first block after a reset";

  runMono(Signal(48000 * 5 / 2, 0.0f));
  ASSERT_TRUE(p.shared.idle);
  const int processRequests = inst.host().processRequests;
  events.paramValue(r318::P_OVERSAMPLING, 2);
  EXPECT_TRUE(settlesAt(4, silence)) << "while idle";
  EXPECT_TRUE(p.shared.idle);
  EXPECT_GT(inst.host().processRequests, processRequests) << "a sleeping instance asks to take the new amplifier";

  events.paramValue(r318::P_OVERSAMPLING, 1);
  runMono(sound);
  ASSERT_TRUE(inst.pumpMainThread());
  ASSERT_TRUE(p.rebuild.workerBusy);
  events.paramValue(r318::P_OVERSAMPLING, 0);
  EXPECT_TRUE(settlesAt(1, sound)) << "while a build for 2x runs";
  EXPECT_EQ(inst.value(r318::P_OVERSAMPLING), 0.0);
}
