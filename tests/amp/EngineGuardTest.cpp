// The fast engine against the reference engine: the whole amplifier's output sample by sample, the settled
// operating point and the small-signal response. Both engines start from one settled state, so any
// difference is the fast arithmetic's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "amp/Amp.h"
#include "tests/amp/CircuitProbe.h"
#include "tools/r318/DemoRiff.h"

namespace {

constexpr int RATE = 48000;
constexpr double GUARD_DB = -90;         // of the reference output's peak
constexpr double EXCERPT_SECONDS = 1.0;  // the riff's loudest second
constexpr double SETTLE_SECONDS = 0.25;  // silence after the setting jumps, before the excerpt

struct Case {
  std::string name;
  r318::Setting setting;
  bool speaker = false;
  bool sine = false;  // a 1 V sine at 220 Hz instead of the riff
};

r318::Setting base() { return r318::Setting{}; }

// The demo's three settings and channel B at full gain, as the amplifier receives them.
std::vector<Case> cases() {
  r318::Setting clean = base();
  clean.volumeA = 0.4;
  clean.trebleA = 0.6;
  clean.bassA = 0.5;
  r318::Setting crunch = base();
  crunch.channelB = true;
  crunch.gainB = 0.4;
  crunch.masterB = 0.5;
  crunch.trebleB = 0.6;
  crunch.reverb = 0.4;
  r318::Setting high = base();
  high.channelB = true;
  high.gainB = 0.9;
  high.fatB = true;
  high.masterB = 0.4;
  high.middleB = 0.6;
  high.reverb = 0.15;
  r318::Setting full = base();
  full.channelB = true;
  full.gainB = 1.0;
  return {{"clean A", clean},
          {"B crunch with reverb", crunch},
          {"B high gain with speaker", high, true},
          {"B gain 10, 1 V sine", full, false, true}};
}

// The riff at the level the plug-in's automatic input reference gives it (peak = the instrument level), from
// its loudest second on.
std::vector<float> const& riffExcerpt() {
  static std::vector<float> const excerpt = [] {
    std::vector<float> riff = r318cli::demoGuitar(RATE);
    int const n = int(EXCERPT_SECONDS * RATE);
    int best = 0;
    double bestEnergy = -1;
    for (int from = 0; from + n <= int(riff.size()); from += RATE / 4) {
      double e = 0;
      for (int k = from; k < from + n; ++k) e += double(riff[k]) * riff[k];
      if (e > bestEnergy) bestEnergy = e, best = from;
    }
    std::vector<float> out(riff.begin() + best, riff.begin() + best + n);
    for (float& s : out) s /= r318cli::DEMO_PEAK;
    return out;
  }();
  return excerpt;
}

std::vector<float> sineExcerpt(double inputGain) {
  std::vector<float> s(std::size_t(EXCERPT_SECONDS * RATE));
  for (std::size_t k = 0; k < s.size(); ++k)
    s[k] = float(1.0 / inputGain * std::sin(2 * std::numbers::pi * 220 * double(k) / RATE));
  return s;
}

// One settled reference amplifier per factor; the fast one is its copy with the engine switched (its circuit
// and its tank, whose state starts over and settles with the circuit).
r318::Amp const& reference(int os) {
  static std::unique_ptr<r318::Amp> amps[5];
  if (!amps[os]) amps[os] = r318::newAmp(RATE, os, nullptr, dk::Engine::reference);
  return *amps[os];
}

void prepare(r318::Amp& amp, dk::Engine engine, Case const& c) {
  amp.core.engine = engine;
  amp.setting = c.setting;
  amp.core.apply(c.setting);
  amp.speakerOn = c.speaker;
  amp.finishSpeakerFade();
  std::vector<float> silence(std::size_t(SETTLE_SECONDS * RATE), 0.0f);
  amp.process(silence.data(), int(silence.size()));
}

class EngineGuard : public ::testing::TestWithParam<int> {};

TEST_P(EngineGuard, OutputStaysWithin90dBOfTheReference) {
  int const os = GetParam();
  for (Case const& c : cases()) {
    r318::Amp ref = reference(os), fast = reference(os);
    prepare(ref, dk::Engine::reference, c);
    prepare(fast, dk::Engine::fast, c);
    std::vector<float> a = c.sine ? sineExcerpt(ref.inputGain) : riffExcerpt(), b = a;
    ref.process(a.data(), int(a.size()));
    fast.process(b.data(), int(b.size()));
    double peak = 0, worst = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
      peak = std::max(peak, double(std::fabs(a[k])));
      worst = std::max(worst, double(std::fabs(a[k] - b[k])));
    }
    ASSERT_GT(peak, 0.01) << c.name;
    double const db = 20 * std::log10(std::max(worst, 1e-300) / peak);
    std::printf("  %-26s at %dx: %7.1f dB of the peak\n", c.name.c_str(), os, db);  // the margin, for the log
    EXPECT_LT(db, GUARD_DB) << c.name << " at " << os << "x";
    EXPECT_EQ(fast.core.runner.stats.failures, ref.core.runner.stats.failures) << c.name;
    EXPECT_EQ(fast.recoverHold, 0) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Factors, EngineGuard, ::testing::Values(1, 2, 4));

// Each engine settled on its own: operating point within 1 mV, small-signal response within 0.01 dB.
TEST(EngineGuard, SettledOperatingPointAndResponseAgree) {
  double const rate = 2.0 * RATE;
  r318::Core ref, fast;
  ref.init(rate, r318::Parts{}, r318::Setting{}, dk::Engine::reference);
  fast.init(rate, r318::Parts{}, r318::Setting{}, dk::Engine::fast);
  ref.settle(0.5, nullptr);
  fast.settle(0.5, nullptr);
  for (std::size_t q = 0; q < ref.runner.state.v.size(); ++q)
    EXPECT_NEAR(fast.runner.state.v[q], ref.runner.state.v[q], 1e-3) << q;
  for (int k = 0; k < ref.runner.sys.nx; ++k)
    EXPECT_NEAR(fast.runner.branchVoltage(k), ref.runner.branchVoltage(k), 1e-3) << k;
  EXPECT_NEAR(fast.drainRef, ref.drainRef, 1e-3);
  for (double f : {40.0, 200.0, 1000.0, 5000.0, 15000.0})
    for (char const* node : {"g", "a1", "X", "D", "v2"})
      EXPECT_NEAR(r318::probe::db(r318::probe::transfer(fast, f, node)),
                  r318::probe::db(r318::probe::transfer(ref, f, node)), 0.01)
          << node << " at " << f << " Hz";
}

}  // namespace
