// Spring tank: design figures, strength law, silence, decay, overdrive, and that strength never touches state.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "amp/FastTanh.h"
#include "amp/Parts.h"
#include "amp/SpringTank.h"

using namespace r318;

namespace {

TankParams defaults() { return TankParams::fromSlots(&r318::Parts{}.p[r318::P_TANK_FIRST]); }

Tank tankAt(double fs, TankParams p = defaults()) {
  Tank t;
  t.design(fs, p);
  return t;
}

// Everything that carries the tail or the coupling: must not change unless samples run.
std::vector<double> stateOf(Tank const& t) {
  std::vector<double> s{t.tankOut, t.backEmf};
  for (Spring const& sp : t.springs) {
    s.insert(s.end(), sp.lowLine.begin(), sp.lowLine.end());
    s.insert(s.end(), sp.highLine.begin(), sp.highLine.end());
    s.insert(s.end(), sp.lowCascade.hist.begin(), sp.lowCascade.hist.end());
    s.insert(s.end(), {double(sp.lowPos), double(sp.highPos), sp.env, sp.fbPrev, sp.backTerm, sp.damp.y, sp.split.y,
                       sp.loopHp.y, sp.inHp.y, sp.highHp.y});
  }
  return s;
}

}  // namespace

TEST(SpringTank, DefaultsComeFromTheComponentTable) {
  TankParams p = defaults();
  EXPECT_EQ(p.springCount, 2);
  EXPECT_EQ(p.lowCount, 100);
  EXPECT_EQ(p.delay[2], 0.041);
  EXPECT_EQ(p.fc, 4200);
  EXPECT_EQ(p.backGain, 2.0);
  EXPECT_EQ(p.aHigh, -0.35);
}

// The cascade is a chain of stretched all-passes (a + z^-m) / (1 + a · z^-m).
TEST(SpringTank, CascadeEqualsAChainOfStretchedAllPasses) {
  for (bool interleaved : {false, true})
    for (int stages : {1, 4, 7, 100}) {  // the blocked and the remaining stages
      Cascade c;
      c.design(3, 0.6, stages, interleaved);
      std::vector<SAP> chain(std::size_t(stages), SAP(3, 0.6));
      for (int n = 0; n < 400; ++n) {
        double in = n == 0 ? 1.0 : (n % 7 == 0 ? -0.3 : 0.0);
        double ref = in;
        for (SAP& s : chain) ref = s.process(ref);
        ASSERT_NEAR(c.process(in), ref, 1e-13)
            << stages << " stages, sample " << n << (interleaved ? ", interleaved" : "");
      }
    }
  // An all-pass keeps the energy of an impulse once its tail has died away.
  Cascade one;
  one.design(2, -0.35, 1);
  double e = 0;
  for (int n = 0; n < 2000; ++n) {
    double y = one.process(n == 0 ? 1.0 : 0.0);
    e += y * y;
  }
  EXPECT_NEAR(e, 1.0, 1e-12);
}

// Blocks of any length up to the stretch, across the wrap of the rows, give the bits of sample-by-sample runs:
// a row's arithmetic is the same in a lane and alone.
TEST(SpringTank, CascadeBlocksEqualSampleBySampleBitForBit) {
  for (int stages : {3, 4, 100}) {
    Cascade rows, blocks;
    rows.design(5, 0.6, stages, true);
    blocks.design(5, 0.6, stages, true);
    int n = 0;
    for (int round = 0; round < 60; ++round) {
      double v[5];
      int const len = 1 + round % 5;
      for (int j = 0; j < len; ++j, ++n) v[j] = std::sin(0.3 * n) + (n % 11 == 0 ? 1.0 : 0.0);
      double expected[5];
      for (int j = 0; j < len; ++j) expected[j] = rows.process(v[j]);
      blocks.processBlock(v, len);
      for (int j = 0; j < len; ++j) ASSERT_EQ(v[j], expected[j]) << stages << " stages, sample " << n - len + j;
    }
  }
}

// The fast tank (low cascades in blocks, stage by stage with fused multiply-adds where the machine has them,
// fastTanh, products by reciprocals) against the reference tank (every sample, four stages per step, the
// library's tanh, quotients): both models to rounding, 1e-9 of the peak (-180 dB: at full strength the saturating
// feedback loops carry each sample's last-bit difference on); at 1x, 2x and 4x, and with a read shortened to the
// newest sample, which must first run what is queued.
TEST(SpringTank, FastArithmeticKeepsTheOutput) {
  TankParams shortRead = defaults();
  shortRead.delayDepthBase = 0.9;
  struct Case {
    double fs;
    double strength;
    TankParams params;
  } const cases[] = {{48000, 0, defaults()},  {48000, 7, defaults()},  {96000, 0, defaults()}, {96000, 10, defaults()},
                     {192000, 0, defaults()}, {192000, 5, defaults()}, {96000, 10, shortRead}};
  for (Case const& c : cases) {
    Tank every, blocks;
    every.design(c.fs, c.params, false);
    blocks.design(c.fs, c.params, true);
    ASSERT_GT(blocks.springs[0].lowBlock, 4) << c.fs;
    every.setStrength(c.strength);
    blocks.setStrength(c.strength);
    double outPeak = 0, emfPeak = 0, outWorst = 0, emfWorst = 0;
    for (int n = 0; n < int(c.fs); ++n) {
      double const i = 0.2 * std::sin(n * 2000.0 / c.fs) * std::exp(-4.0 * (n % int(c.fs / 4)) / c.fs);
      every.update(i);
      blocks.update(i);
      outPeak = std::max(outPeak, std::fabs(every.tankOut));
      emfPeak = std::max(emfPeak, std::fabs(every.backEmf));
      outWorst = std::max(outWorst, std::fabs(every.tankOut - blocks.tankOut));
      emfWorst = std::max(emfWorst, std::fabs(every.backEmf - blocks.backEmf));
    }
    EXPECT_LE(outWorst, 1e-9 * outPeak) << "worst " << outWorst << " of " << outPeak << ", " << c.fs << " Hz, strength "
                                        << c.strength;
    EXPECT_LE(emfWorst, 1e-9 * emfPeak) << "worst " << emfWorst << " of " << emfPeak << ", " << c.fs << " Hz, strength "
                                        << c.strength;
  }
}

// The fast tank queues its low cascades' inputs with the soft limit still to apply. Strength changes (and
// switches between the linear and the nonlinear model) while inputs wait must leave each input the limit it was
// queued with: the queued tank follows one that runs every input at once, bit for bit.
TEST(SpringTank, QueuedInputsKeepTheLimitTheyWereQueuedWith) {
  Tank queued = tankAt(96000), atOnce = tankAt(96000);
  for (Spring& s : atOnce.springs) s.lowBlock = 1;
  ASSERT_GT(queued.springs[0].lowBlock, 4);
  double const strengths[] = {5, 10, 0, 3, 7.5};
  for (int n = 0; n < 20000; ++n) {
    if (n % 7 == 0) {
      queued.setStrength(strengths[(n / 7) % 5]);
      atOnce.setStrength(strengths[(n / 7) % 5]);
    }
    double const i = 0.3 * std::sin(n * 0.013) * (1 + std::sin(n * 0.0007));
    queued.update(i);
    atOnce.update(i);
    ASSERT_EQ(queued.tankOut, atOnce.tankOut) << n;
    ASSERT_EQ(queued.backEmf, atOnce.backEmf) << n;
  }
}

// Across the series' edge, the cancelling range above it, saturation, overflow of the exponential and the
// values that are not numbers.
TEST(SpringTank, FastTanhFollowsTheLibrary) {
  double const edge = 0x1p-10;
  for (double x :
       {0.0, 1e-300, 1e-9, std::nextafter(edge, 0.0), edge, 1.5e-3, 0.01, 0.3, 1.0, 3.7, 19.0, 400.0, 1e300}) {
    EXPECT_NEAR(r318::fastTanh(x), std::tanh(x), 1e-12 * std::tanh(x)) << x;
    EXPECT_EQ(r318::fastTanh(-x), -r318::fastTanh(x)) << x;
  }
  for (double x = 1e-4; x < 40; x *= 1.0007) ASSERT_NEAR(r318::fastTanh(x), std::tanh(x), 1e-12 * std::tanh(x)) << x;
  EXPECT_EQ(r318::fastTanh(INFINITY), 1.0);
  EXPECT_EQ(r318::fastTanh(-INFINITY), -1.0);
  EXPECT_TRUE(std::isnan(r318::fastTanh(NAN)));
}

TEST(SpringTank, DesignFiguresAcrossRates) {
  struct Case {
    double fs;
    int stretch, lowLen, highLen;
  };
  // lowLen = round(fs · 0.033 - m · 100 · 0.4 / 1.6); highLen = round(fs · 0.033 - 8 · 1.35 / 0.65).
  for (Case c : {Case{48000, 6, 1434, 1567}, Case{96000, 11, 2893, 3151}, Case{192000, 23, 5761, 6319}}) {
    Tank t = tankAt(c.fs);
    Spring const& s = t.springs[0];
    EXPECT_EQ(s.lowCascade.size(), 100u);
    EXPECT_EQ(s.highCascade.size(), 8u);
    EXPECT_EQ(s.lowCascade.stretch, c.stretch) << c.fs;
    EXPECT_EQ(s.highCascade.stretch, 1);
    EXPECT_EQ(s.lowLen, c.lowLen) << c.fs;
    EXPECT_EQ(s.highLen, c.highLen) << c.fs;
    EXPECT_EQ(s.lowLenNominal, s.lowLen);
    EXPECT_DOUBLE_EQ(s.gLow, std::pow(10.0, -3 * 0.033 / 2.75));
  }
  // At a very low rate the cascade's delay exceeds the loop's: the lines stay at 8 samples.
  Tank low = tankAt(1000);
  EXPECT_EQ(low.springs[0].lowLen, 8);
  EXPECT_GE(low.springs[0].highLen, 8);
  TankParams tiny = defaults();
  tiny.delay[0] = 0.0001;
  EXPECT_EQ(tankAt(8000, tiny).springs[0].highLen, 8);
}

TEST(SpringTank, OutputGainFollowsTheSpringCount) {
  for (int count : {1, 2, 3}) {
    TankParams p = defaults();
    p.springCount = count;
    Tank t = tankAt(48000, p);
    ASSERT_EQ(int(t.springs.size()), count);
    double sum = 0;
    for (int k = 0; k < count; ++k) {
      double g = std::pow(10.0, -3 * p.delay[k] / p.t60Low);
      sum += 1 / std::sqrt(1 - g * g);
    }
    EXPECT_DOUBLE_EQ(t.outGain, 16 / sum) << count;
  }
  EXPECT_EQ(springsFor(0), 1);
  EXPECT_EQ(springsFor(7), 3);
  EXPECT_EQ(springsFor(-2), 1);
}

TEST(SpringTank, StrengthLaw) {
  Tank t = tankAt(48000);
  TankParams const& p = t.params;
  t.setStrength(5);
  EXPECT_TRUE(t.nonlinear);
  Spring const& s = t.springs[1];
  EXPECT_EQ(s.soft, p.softBase);
  EXPECT_EQ(s.envNorm, p.softBase);
  EXPECT_EQ(s.delayDepth, p.delayDepthBase);
  EXPECT_EQ(s.fbDepth, p.fbDepthBase);
  EXPECT_EQ(s.sat, p.satBase);
  EXPECT_EQ(t.driveScale, p.driveBase);

  t.setStrength(10);
  double const at10[6] = {s.soft, s.envNorm, s.delayDepth, s.fbDepth, s.sat, t.driveScale};
  EXPECT_DOUBLE_EQ(at10[0], p.softBase / 2);
  EXPECT_DOUBLE_EQ(at10[1], p.softBase / 16);
  EXPECT_DOUBLE_EQ(at10[2], p.delayDepthBase * 4);
  EXPECT_DOUBLE_EQ(at10[3], 0.3);
  t.setStrength(25);
  double const at25[6] = {s.soft, s.envNorm, s.delayDepth, s.fbDepth, s.sat, t.driveScale};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(at10[k], at25[k]) << k;

  // Towards 0 the limits grow sixteenfold and the drive scale fourfold.
  t.setStrength(1e-12);
  EXPECT_NEAR(s.soft, 16 * p.softBase, 1e-12);
  EXPECT_NEAR(s.sat, 16 * p.satBase, 1e-12);
  EXPECT_NEAR(t.driveScale, 4 * p.driveBase, 1e-12);
  EXPECT_NEAR(s.delayDepth, p.delayDepthBase / 2, 1e-12);

  // 0 (and a broken NaN) select the linear model and change nothing else.
  double const soft = s.soft;
  for (double off : {0.0, -1.0, std::nan("")}) {
    t.setStrength(3);
    t.setStrength(off);
    EXPECT_FALSE(t.nonlinear) << off;
    EXPECT_NE(s.soft, soft);  // kept at the value of strength 3
  }
}

TEST(SpringTank, SilenceGivesExactZero) {
  for (bool nonlinear : {false, true}) {
    Tank t = tankAt(48000);
    if (nonlinear) t.setStrength(5);
    for (int k = 0; k < 5000; ++k) t.update(0.0);
    EXPECT_EQ(t.tankOut, 0.0);
    EXPECT_EQ(t.backEmf, 0.0);
  }
}

// The late tail, where the middle of the band rings longest, falls at about the low loop's rate; the
// damping and high-pass inside the loop can only shorten it.
TEST(SpringTank, LinearImpulseDecaysSixtyDecibelsInAboutT60Low) {
  double const fs = 48000;
  Tank t = tankAt(fs);
  auto energyOver = [&](double seconds) {
    double e = 0;
    for (int k = 0; k < int(seconds * fs); ++k) {
      t.update(0.0);
      e += t.tankOut * t.tankOut;
    }
    return e;
  };
  t.update(1e-3);
  energyOver(0.9);
  double const first = energyOver(0.2);
  energyOver(0.8);
  double const second = energyOver(0.2);  // 1 s later
  double const dbPerSecond = 10 * std::log10(first / second);
  double const t60 = 60 / dbPerSecond;
  EXPECT_GT(t60, 0.8 * 2.75);
  EXPECT_LT(t60, 2.75 * 1.02);
}

// One spring's low loop alone: the tail of a tone burst falls by the loop gain per pass, gLow times the
// in-loop damping low-pass and high-pass at that frequency. This is why the broadband tail above falls
// short of t60Low (about 2.4 s against 2.75 s): the loop filters are part of the decay.
TEST(SpringTank, LowLoopTailFollowsTheLoopGainWithItsFilters) {
  struct Case {
    double fs, hz;
  };
  for (Case c : {Case{48000, 250}, Case{48000, 500}, Case{96000, 250}, Case{96000, 500}}) {
    TankParams p = defaults();
    p.springCount = 1;
    p.highMix = 0;
    Tank t = tankAt(c.fs, p);
    for (int n = 0; n < int(0.2 * c.fs); ++n) t.update(1e-3 * std::sin(2 * M_PI * c.hz * n / c.fs));
    auto energyOver = [&](double seconds) {
      double e = 0;
      for (int n = 0; n < int(seconds * c.fs); ++n) {
        t.update(0.0);
        e += t.tankOut * t.tankOut;
      }
      return e;
    };
    energyOver(0.3);
    double const first = energyOver(0.3);
    energyOver(0.7);
    double const second = energyOver(0.3);  // 1 s later
    double const t60 = 60 / (10 * std::log10(first / second));

    std::complex<double> const z = std::polar(1.0, -2 * M_PI * c.hz / c.fs);  // z^-1
    double const u = std::exp(-2 * M_PI * p.fDamp / c.fs), k = std::exp(-2 * M_PI * p.fLoopHp / c.fs);
    double const filters = std::abs((1 - u) / (1.0 - u * z) * k * (1.0 - z) / (1.0 - k * z));
    double const perPassDb = 20 * std::log10(std::pow(10.0, -3 * p.delay[0] / p.t60Low) * filters);
    double const expected = -60 * p.delay[0] / perPassDb;
    EXPECT_NEAR(t60, expected, 0.005 * expected) << c.fs << " Hz rate, " << c.hz << " Hz";
    EXPECT_LT(expected, 0.92 * p.t60Low);
  }
}

TEST(SpringTank, NonlinearStaysBoundedWhenOverdriven) {
  Tank t = tankAt(96000);
  t.setStrength(5);
  double peak = 0, peakBack = 0;
  // A drive current of ten times the saturation scale, 200 Hz, for half a second.
  for (int k = 0; k < 48000; ++k) {
    t.update(0.8 * std::sin(2 * M_PI * 200 * k / 96000.0));
    ASSERT_TRUE(std::isfinite(t.tankOut));
    peak = std::max(peak, std::fabs(t.tankOut));
    peakBack = std::max(peakBack, std::fabs(t.backEmf));
  }
  EXPECT_GT(peak, 0.0);
  EXPECT_LT(peak, 5.0);
  EXPECT_GT(peakBack, 0.0);
  EXPECT_LT(peakBack, 1.0);
}

TEST(SpringTank, StrengthChangesNeverTouchState) {
  Tank t = tankAt(48000);
  t.setStrength(5);
  for (int k = 0; k < 3000; ++k) t.update(0.05 * std::sin(k * 0.05));
  std::vector<double> before = stateOf(t);
  for (double x : {0.0, 2.0, 7.5, 10.0, 5.0}) t.setStrength(x);
  EXPECT_EQ(stateOf(t), before);
}

TEST(SpringTank, LinearModelLeavesBackEmfAlone) {
  Tank t = tankAt(48000);
  t.setStrength(5);
  for (int k = 0; k < 2000; ++k) t.update(0.3 * std::sin(k * 0.02));
  double const back = t.backEmf;
  ASSERT_NE(back, 0.0);
  t.setStrength(0);
  for (int k = 0; k < 100; ++k) t.update(0.3);
  EXPECT_EQ(t.backEmf, back);
}
