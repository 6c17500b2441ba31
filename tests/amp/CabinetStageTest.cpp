// The cabinet stage in the rig: a response convolves what the amplifiers play (their bare terminals), on both
// channels of a stereo bus and in the channels' own pool tasks; a new response cross-fades in and the old one
// comes back for freeing; the amplifiers' loudspeaker follows on/off; the idle rule waits for the response's
// tail. Allocation-free throughout (this executable counts allocations).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "amp/Rig.h"
#include "tests/dk/AllocationCounter.h"

namespace {

using namespace r318;

constexpr double RATE = 48000;
using Signal = std::vector<float>;

Signal tone(int n, double amplitude, double freq) {
  Signal s(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) s[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * freq * i / RATE));
  return s;
}

PreparedResponse responseOf(std::vector<double> left, std::vector<double> right) {
  PreparedResponse r;
  r.mid.assign(std::max(left.size(), right.size()), 0.0);
  for (size_t i = 0; i < left.size(); ++i) r.mid[i] += 0.5 * left[i];
  for (size_t i = 0; i < right.size(); ++i) r.mid[i] += 0.5 * right[i];
  r.left = std::move(left);
  r.right = std::move(right);
  return r;
}

std::vector<double> decaying(int n, double freq) {
  std::vector<double> h(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) h[i] = std::exp(-5.0 * i / n) * std::cos(2 * M_PI * freq * i / RATE);
  return h;
}

// A pool that runs both channels' tasks on the calling thread, counting its calls.
struct InlinePool final : ChannelPool {
  Rig* rig = nullptr;
  int calls = 0;
  bool runBoth(float* const buf[2], int n) override {
    ++calls;
    rig->runChannel(0, buf[0], n);
    rig->runChannel(1, buf[1], n);
    return true;
  }
};

class CabinetStageTest : public ::testing::Test {
 protected:
  Rig plain, withCabinet;
  Controls controls;
  InlinePool pool;

  void SetUp() override {
    controls.inputReference = 1;
    controls.speaker = 1;  // the response plays in its place
    for (Rig* r : {&plain, &withCabinet}) r->prepare(RATE, newAmp(RATE, 1, nullptr));
    pool.rig = &withCabinet;
  }
  void start(Rig& r, Controls const& c) { r.reset(c); }
  void play(Rig& r, Signal& left, Signal& right, bool stereo, int block, ChannelPool* p = nullptr) {
    for (size_t pos = 0; pos < left.size(); pos += block) {
      int const n = static_cast<int>(std::min<size_t>(block, left.size() - pos));
      ASSERT_TRUE(r.play(left.data() + pos, right.data() + pos, n, stereo, false, p));
    }
  }
};

TEST_F(CabinetStageTest, AResponseConvolvesTheTerminalsOnEachChannelInItsOwnTask) {
  std::vector<double> const left = decaying(3000, 300), right = decaying(2000, 700);
  withCabinet.installCabinet(buildCabinet(responseOf(left, right), true).release());
  start(withCabinet, controls);
  Controls bare = controls;
  bare.speaker = 0;
  start(plain, bare);
  EXPECT_FALSE(withCabinet.amp(0)->speakerOn);

  Signal inL = tone(9000, 0.3, 220), inR = tone(9000, 0.2, 330);
  Signal outL = inL, outR = inR, refL = inL, refR = inR;
  play(withCabinet, outL, outR, true, 100, &pool);
  play(plain, refL, refR, true, 100);
  EXPECT_GT(pool.calls, 0);
  Convolver cl(left), cr(right);
  cl.process(refL.data(), static_cast<int>(refL.size()));
  cr.process(refR.data(), static_cast<int>(refR.size()));
  EXPECT_EQ(outL, refL);
  EXPECT_EQ(outR, refR);
}

TEST_F(CabinetStageTest, ANewResponseCrossFadesInAndTheOldOneComesBackWithoutAllocating) {
  withCabinet.installCabinet(buildCabinet(responseOf(decaying(500, 300), decaying(500, 300)), false).release());
  start(withCabinet, controls);
  auto next = buildCabinet(responseOf(decaying(800, 900), decaying(800, 900)), false);
  Cabinet* const incoming = next.get();
  Signal in = tone(256, 0.3, 220), out = in;
  long const before = allocations.load();
  ASSERT_TRUE(withCabinet.offerCabinet(next.release()));
  EXPECT_FALSE(withCabinet.offerCabinet(incoming)) << "one swap at a time";
  int const fade = static_cast<int>(std::lround(CabinetStage::FADE * RATE));
  int played = 0;
  Cabinet* retired = nullptr;
  while (!retired && played < 4 * fade) {
    out = in;
    play(withCabinet, out, out, false, 256);
    played += 256;
    retired = withCabinet.takeRetiredCabinet();
  }
  // Toggled off and on again: cross-fades too, still without allocating.
  controls.response = 0;
  withCabinet.setControls(controls);
  for (int i = 0; i < 10; ++i) play(withCabinet, out = in, out, false, 256);
  EXPECT_TRUE(withCabinet.amp(0)->speakerOn) << "the loudspeaker model is back";
  controls.response = 1;
  withCabinet.setControls(controls);
  for (int i = 0; i < 10; ++i) play(withCabinet, out = in, out, false, 256);
  EXPECT_FALSE(withCabinet.amp(0)->speakerOn);
  EXPECT_EQ(allocations.load(), before);
  ASSERT_NE(retired, nullptr);
  EXPECT_GE(played, fade);
  EXPECT_LE(played, fade + 2 * 256);
  EXPECT_EQ(retired->length, 500);
  delete retired;
}

TEST_F(CabinetStageTest, SleepComesAfterTheResponsesTailOnTopOfTheSilence) {
  int const tail = static_cast<int>(RATE);  // one second of decaying noise, of unit energy: a room's flat gain
  std::vector<double> h(static_cast<size_t>(tail));
  unsigned seed = 1;
  double energy = 0;
  for (int i = 0; i < tail; ++i) {
    seed = seed * 1664525u + 1013904223u;
    h[i] = (seed / 4294967296.0 - 0.5) * std::exp(-5.0 * i / tail);
    energy += h[i] * h[i];
  }
  for (double& x : h) x /= std::sqrt(energy);
  withCabinet.installCabinet(buildCabinet(responseOf(h, h), false).release());
  controls.response = 1;
  start(withCabinet, controls);
  Signal in = tone(4800, 0.3, 220);
  play(withCabinet, in, in, false, 256);
  Signal silence(256, 0.0f);
  int blocks = 0;
  while (withCabinet.play(silence.data(), silence.data(), 256, false, false, nullptr) && blocks < 4000) {
    std::fill(silence.begin(), silence.end(), 0.0f);  // played in place
    ++blocks;
  }
  EXPECT_TRUE(withCabinet.idle());
  EXPECT_GE(blocks * 256, Rig::IDLE_SECONDS * RATE + tail);
}

}  // namespace
