// Steady-state processing of a whole amplifier (resampler, power stage, speaker cross-fade, meters), knobs gliding
// and copying into an amplifier of the same shape allocate nothing. Replaces the global allocator in this
// executable only.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "amp/Amp.h"
#include "tests/dk/AllocationCounter.h"

TEST(AmpAllocation, ProcessingAndAssigningAllocateNothing) {
  for (int os : {1, 4}) {
    std::unique_ptr<r318::Amp> amp = r318::newAmp(48000, os, nullptr);
    std::unique_ptr<r318::Amp> other = r318::newAmp(48000, os, nullptr);
    std::vector<float> block(256);
    long const before = allocations.load();
    for (int b = 0; b < 40; ++b) {
      amp->speakerOn = b % 10 < 5;  // cross-fades both ways
      for (int i = 0; i < 256; ++i) block[i] = static_cast<float>(0.8 * std::sin(0.02 * (b * 256 + i)));
      amp->process(block.data(), 256);
    }
    *other = *amp;
    EXPECT_EQ(allocations.load(), before) << "os " << os;
  }
}

// Every knob glides the whole time, on both channels: the circuit follows in place.
TEST(AmpAllocation, GlidingKnobsAllocateNothing) {
  for (int os : {1, 2}) {
    std::unique_ptr<r318::Amp> amp = r318::newAmp(48000, os, nullptr);
    for (bool channelB : {false, true}) {
      amp->setting.channelB = channelB;
      amp->core.apply(amp->setting);
      std::vector<float> block(256);
      long const before = allocations.load();
      for (int b = 0; b < 40; ++b) {
        double const to = b % 8 < 4 ? 0.1 : 0.9;
        for (double r318::Setting::*knob :
             {&r318::Setting::volumeA, &r318::Setting::trebleA, &r318::Setting::middleA, &r318::Setting::bassA,
              &r318::Setting::gainB, &r318::Setting::masterB, &r318::Setting::trebleB, &r318::Setting::middleB,
              &r318::Setting::bassB, &r318::Setting::eqLevel, &r318::Setting::eqQ, &r318::Setting::eqFreq,
              &r318::Setting::reverb})
          amp->setting.*knob = to;
        for (int i = 0; i < 256; ++i) block[i] = static_cast<float>(0.8 * std::sin(0.02 * (b * 256 + i)));
        amp->process(block.data(), 256);
      }
      EXPECT_EQ(allocations.load(), before) << "os " << os << (channelB ? ", channel B" : ", channel A");
      EXPECT_NE(amp->core.setting.volumeA, 0.5);
    }
  }
}

// A blow-up on either channel, knobs and switches away from the settled amplifier's: the recovery takes the settled
// state into the running circuit, without a copy or a rebuild.
TEST(AmpAllocation, RecoveringAllocatesNothing) {
  std::unique_ptr<r318::Amp> amp = r318::newAmp(48000, 2, nullptr);
  for (bool channelB : {false, true}) {
    amp->setting.channelB = channelB;
    amp->setting.gainB = amp->setting.volumeA = 0.8;
    amp->core.apply(amp->setting);
    std::vector<float> block(256, 0.1f);
    amp->process(block.data(), 256);
    amp->recoverHold = 0;
    long const before = allocations.load();
    amp->core.runner.state.x[0] = NAN;
    amp->process(block.data(), 256);
    EXPECT_EQ(allocations.load(), before) << (channelB ? "channel B" : "channel A");
    EXPECT_GT(amp->recoverHold, 0);
    EXPECT_TRUE(amp->core.setting.channelB == channelB && amp->core.setting.gainB == 0.8);
    for (int b = 0; b < 4; ++b) amp->process(block.data(), 256);
    for (float v : block) ASSERT_TRUE(std::isfinite(v));
  }
}
