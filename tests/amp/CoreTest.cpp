// Amplifier core: operating point preset and settling, silence and steadiness, driving it, copies, apply.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <iostream>
#include <vector>

#include "CircuitProbe.h"

using namespace r318;
using namespace r318::probe;

namespace {

struct Trace {
  std::vector<double> out[CIRCUIT_OUTPUTS];
  int rescues = 0;
  double peak(int k, std::size_t from = 0) const {
    double p = 0;
    for (std::size_t n = from; n < out[k].size(); ++n) p = std::max(p, std::fabs(out[k][n]));
    return p;
  }
};

// Steps the core with a sine of `volts` peak at `hz` (0 V for silence) and records every output.
Trace drive(Core& c, double volts, double hz, double seconds) {
  Trace r;
  int const n = int(seconds * c.rate);
  int const rescueAbove = c.runner.settings.maxSweeps + c.runner.settings.maxGlobal;
  double o[CIRCUIT_OUTPUTS];
  for (int k = 0; k < n; ++k) {
    c.step(volts * std::sin(2 * M_PI * hz * k / c.rate), o);
    for (int j = 0; j < CIRCUIT_OUTPUTS; ++j) r.out[j].push_back(o[j]);
    if (c.runner.stats.lastIterations > rescueAbove) ++r.rescues;
  }
  return r;
}

void expectDevicesOwnedBy(Core const& c) {
  for (dk::Dev const& d : c.runner.devs) EXPECT_EQ(d.params, c.built.block(d));
}

}  // namespace

TEST(Core, InitPresetsTheSelfBiasPoint) {
  Core c;
  c.init(48000, Parts{}, Setting{});
  EXPECT_NEAR(c.drainRef, 8.84, 1e-12);
  EXPECT_NEAR(presetCapVolts(c, "S"), 1.0, 1e-12);
  EXPECT_NEAR(presetCapVolts(c, "vdd"), 14.44, 1e-12);
  EXPECT_NEAR(presetCapVolts(c, "X"), 0.0, 1e-15);
  std::size_t const j = std::size_t(c.built.jfetPort);
  EXPECT_NEAR(c.runner.state.v[j], -1.0, 1e-12);      // vgs
  EXPECT_NEAR(c.runner.state.v[j + 1], 7.84, 1e-12);  // vds
  EXPECT_EQ(c.runner.state.vPrev, c.runner.state.v);
  EXPECT_EQ(c.runner.settings.maxStep, 8.0);
  EXPECT_EQ(c.tank.tankOut, 0.0);
  EXPECT_TRUE(c.tank.nonlinear);
  expectDevicesOwnedBy(c);
}

// With channel-length modulation the true point sits a little higher in current than the preset.
TEST(Core, SettleFindsTheTrueOperatingPoint) {
  Core const& c = settled(48000);
  double const vS = groundedCapVolts(c, "S");
  EXPECT_NEAR(vS / 1000, 1.046e-3, 2e-6);
  EXPECT_NEAR(vS, 1.046, 0.002);
  EXPECT_NEAR(c.drainRef, 8.555, 0.002);
  EXPECT_NEAR(groundedCapVolts(c, "vdd"), 14.414, 0.002);
  // The drain reference is the drain voltage of the last settling sample.
  Core next = c;
  double o[CIRCUIT_OUTPUTS];
  next.step(0, o);
  EXPECT_NEAR(o[OUT_DRAIN], c.drainRef, 1e-6);
}

class CoreAtRate : public ::testing::TestWithParam<double> {};

TEST_P(CoreAtRate, SettledCircuitIsSilentAndSteady) {
  Core c = settled(GetParam());
  EXPECT_EQ(c.runner.stats.failures, 0);
  Trace r = drive(c, 0, 0, 0.1);
  for (int k = 0; k < CIRCUIT_OUTPUTS; ++k) {
    if (k == OUT_DRAIN) continue;
    EXPECT_LT(r.peak(k), 1e-5) << "output " << k;
  }
  // A further 0.1 s of silence moves the drain by less than a millivolt.
  EXPECT_NEAR(r.out[OUT_DRAIN].back(), c.drainRef, 1e-3);
  EXPECT_EQ(c.runner.stats.failures, 0);
  EXPECT_EQ(r.rescues, 0);
}

INSTANTIATE_TEST_SUITE_P(HostRateTimesFactor, CoreAtRate, ::testing::Values(48000.0, 96000.0, 192000.0));

TEST(Core, SettleShorterThanOneSampleRunsExactlyOne) {
  Core a = settled(48000), b = a;
  a.settle(0.5 / 48000, nullptr);
  double o[CIRCUIT_OUTPUTS];
  b.step(0, o);
  EXPECT_EQ(a.runner.state.x, b.runner.state.x);
  EXPECT_EQ(a.drainRef, o[OUT_DRAIN]);
}

TEST(Core, SettleWithTheAbortFlagSetReturnsBeforeTheFirstSample) {
  Core a = settled(48000);
  Core const before = a;
  std::atomic<bool> stop{true};
  a.settle(1.0, &stop);
  EXPECT_EQ(a.runner.state.x, before.runner.state.x);
  EXPECT_EQ(a.runner.state.v, before.runner.state.v);
  EXPECT_EQ(a.drainRef, before.drainRef);
}

TEST(Core, CleanThroughChannelA) {
  Core c = settled(96000);
  Trace r = drive(c, 0.1, 1000, 0.2);
  EXPECT_EQ(c.runner.stats.failures, 0);
  EXPECT_EQ(r.rescues, 0);
  std::size_t const late = r.out[0].size() / 2;
  EXPECT_NEAR(r.peak(OUT_INPUT, late), 1.08, 0.03);  // 0.1 V × 11 behind the jack's divider
  EXPECT_LT(r.peak(OUT_POWER_IN, late), 13.5);
  EXPECT_GT(r.peak(OUT_POWER_IN, late), 0.01);
  // Clean: the power amplifier's input is a 1 kHz sine to within 1 % of its energy.
  double s = 0, co = 0, e = 0;
  std::size_t const n0 = late;
  for (std::size_t n = n0; n < r.out[0].size(); ++n) {
    double ph = 2 * M_PI * 1000 * double(n) / c.rate;
    s += r.out[0][n] * std::sin(ph);
    co += r.out[0][n] * std::cos(ph);
    e += r.out[0][n] * r.out[0][n];
  }
  double const count = double(r.out[0].size() - n0);
  double const fundamental = 2 * (s * s + co * co) / count;
  EXPECT_GT(fundamental / e, 0.99);
}

TEST(Core, ChannelBClipperLimitsHardDrive) {
  Core c = settled(96000);
  Setting s;
  s.channelB = true;
  s.gainB = 1.0;
  c.apply(s);
  Trace r = drive(c, 2.0, 1000, 0.2);
  double const peakX = r.peak(OUT_CLIPPER, r.out[0].size() / 2);
  std::cout << "channel B, 2 V peak, gain 10: failures " << c.runner.stats.failures << ", rescue samples " << r.rescues
            << ", peak V(X) " << peakX << " V\n";
  RecordProperty("failures", c.runner.stats.failures);
  RecordProperty("rescues", r.rescues);
  EXPECT_EQ(c.runner.stats.failures, 0);
  EXPECT_GT(peakX, 0.55);
  EXPECT_LT(peakX, 0.8);
  EXPECT_LT(r.peak(OUT_POWER_IN), 13.6);
  for (double v : r.out[OUT_POWER_IN]) ASSERT_TRUE(std::isfinite(v));
}

TEST(Core, CopiesRunBitIdentically) {
  Core a = settled(96000);
  a.setting.reverb = 0.5;
  a.apply(a.setting);
  drive(a, 0.3, 440, 0.05);  // a ringing tank and charged capacitors
  Core b(a);
  Core c;
  c = a;
  expectDevicesOwnedBy(b);
  expectDevicesOwnedBy(c);
  Trace ra = drive(a, 0.3, 440, 0.05), rb = drive(b, 0.3, 440, 0.05), rc = drive(c, 0.3, 440, 0.05);
  for (int k = 0; k < CIRCUIT_OUTPUTS; ++k) {
    EXPECT_EQ(ra.out[k], rb.out[k]) << k;
    EXPECT_EQ(ra.out[k], rc.out[k]) << k;
  }
  EXPECT_EQ(a.tank.tankOut, b.tank.tankOut);
}

TEST(Core, ApplyWithAnUnchangedSettingContinuesWithoutAJump) {
  Core a = settled(96000);
  drive(a, 0.5, 300, 0.02);
  Core b = a;
  auto const full = b.stageCompiler.fullCompiles(), rankOne = b.stageCompiler.rankOneCompiles();
  b.apply(b.setting);
  EXPECT_EQ(b.stageCompiler.fullCompiles(), full);
  EXPECT_GT(b.stageCompiler.rankOneCompiles(), rankOne);
  EXPECT_EQ(b.runner.state.x, a.runner.state.x);
  EXPECT_EQ(b.runner.state.v, a.runner.state.v);
  EXPECT_EQ(b.runner.state.i, a.runner.state.i);
  expectDevicesOwnedBy(b);
  Trace ra = drive(a, 0.5, 300, 0.02), rb = drive(b, 0.5, 300, 0.02);
  for (int k = 0; k < CIRCUIT_OUTPUTS; ++k)
    for (std::size_t n = 0; n < ra.out[k].size(); ++n)
      ASSERT_NEAR(ra.out[k][n], rb.out[k][n], 1e-4) << k << " at " << n;
}

// A glide moves the knob resistors in the compiled circuit: the same circuit as a rebuild at the new setting, with
// every knob at either end of its travel and on every taper, and both channels driven; the netlist follows.
TEST(Core, GlideGivesTheCircuitARebuildGives) {
  struct Case {
    char const* what;
    double knobs;
    bool channelB;
    std::int32_t taper;
  };
  for (Case k : {Case{"all at 0, A", 0.0, false, TAPER_LOG15}, Case{"all at 1, B", 1.0, true, TAPER_LOG15},
                 Case{"all at 0.8, B, log10", 0.8, true, TAPER_LOG10},
                 Case{"all at 0.1, A, linear", 0.1, false, TAPER_LINEAR}}) {
    Setting start;
    start.channelB = k.channelB;
    start.taper = k.taper;
    start.reverb = 0.3;
    Core a;
    a.init(96000, Parts{}, start);
    drive(a, 0.5, 300, 0.02);
    Core b = a;
    Setting s = start;
    for (double Setting::*f : {&Setting::volumeA, &Setting::trebleA, &Setting::middleA, &Setting::bassA,
                               &Setting::gainB, &Setting::masterB, &Setting::trebleB, &Setting::middleB,
                               &Setting::bassB, &Setting::eqLevel, &Setting::eqQ, &Setting::eqFreq, &Setting::reverb})
      s.*f = k.knobs;
    a.glide(s);
    b.apply(s);
    EXPECT_EQ(a.setting, s) << k.what;
    for (std::size_t r = 0; r < a.net.res.size(); ++r) EXPECT_EQ(a.net.res[r].v, b.net.res[r].v) << k.what << " " << r;
    double hmax = 0, hdiff = 0;
    for (std::size_t e = 0; e < b.runner.sys.Hpi.data.size(); ++e) {
      hmax = std::max(hmax, std::fabs(b.runner.sys.Hpi.data[e]));
      hdiff = std::max(hdiff, std::fabs(a.runner.sys.Hpi.data[e] - b.runner.sys.Hpi.data[e]));
    }
    EXPECT_LT(hdiff, 1e-10 * hmax) << k.what;
    // Driven into clipping, the Newton solves end within their tolerance at slightly different points: the
    // outputs agree to the engines' guard (-90 dB), not to the matrices' rounding.
    Trace ra = drive(a, 0.5, 300, 0.05), rb = drive(b, 0.5, 300, 0.05);
    for (int j = 0; j < CIRCUIT_OUTPUTS; ++j) {
      double worst = 0;
      for (std::size_t n = 0; n < ra.out[j].size(); ++n)
        worst = std::max(worst, std::fabs(ra.out[j][n] - rb.out[j][n]));
      EXPECT_LT(worst, 3e-5 * std::max(1.0, rb.peak(j))) << k.what << ", output " << j;
    }
    EXPECT_EQ(a.stageCompiler.patternMisses, 0u) << k.what;
  }
}

// The jack and the tank model change the topology at run time; the circuit keeps its state and runs on.
TEST(Core, TopologyChangesWhileRunning) {
  Core c = settled(48000);
  Setting s = c.setting;
  s.reverb = 0.6;
  c.apply(s);
  drive(c, 0.2, 220, 0.05);
  for (auto edit : {+[](Setting& t) { t.tankLinear = true; }, +[](Setting& t) { t.inputLow = true; },
                    +[](Setting& t) { t.tankLinear = false; }, +[](Setting& t) { t.channelB = true; }}) {
    edit(s);
    std::size_t const states = c.runner.state.x.size();
    c.apply(s);
    EXPECT_EQ(c.runner.state.x.size(), states);
    EXPECT_EQ(c.runner.sys.nu, s.tankLinear ? 3 : 4);
    expectDevicesOwnedBy(c);
    Trace r = drive(c, 0.2, 220, 0.05);
    for (int k = 0; k < CIRCUIT_OUTPUTS; ++k) EXPECT_LT(r.peak(k), 20.0) << k;
  }
  EXPECT_EQ(c.runner.stats.failures, 0);
}

TEST(Core, SpringCountFollowsTheComponentTable) {
  for (auto [slot, springs] : {std::pair{0, 1}, {1, 1}, {2, 2}, {3, 3}, {7, 3}}) {
    Parts p;
    p[P_TANK_FIRST] = slot;
    Core c;
    c.init(48000, p, Setting{});
    EXPECT_EQ(int(c.tank.springs.size()), springs) << slot;
  }
}

TEST(Core, LinearTankRunsWithThreeInputs) {
  Setting s;
  s.tankLinear = true;
  s.reverb = 1;
  Core c;
  c.init(48000, Parts{}, s);
  EXPECT_FALSE(c.tank.nonlinear);
  EXPECT_EQ(c.runner.sys.nu, 3);
  c.settle(0.2, nullptr);
  EXPECT_EQ(c.runner.stats.failures, 0);
  Trace r = drive(c, 0.2, 500, 0.1);
  EXPECT_GT(r.peak(OUT_DRIVE_COIL), 0.0);
  EXPECT_NE(c.tank.tankOut, 0.0);
  EXPECT_EQ(c.tank.backEmf, 0.0);
}

TEST(Core, TankDriveFollowsTheSetting) {
  Core c = settled(48000);
  Setting s = c.setting;
  s.tankDrive = 10;
  c.apply(s);
  EXPECT_DOUBLE_EQ(c.tank.springs[0].sat, c.tank.params.satBase / 2);
  s.tankDrive = 0;  // nonlinear topology kept, the tank itself linear
  c.apply(s);
  EXPECT_FALSE(c.tank.nonlinear);
}
