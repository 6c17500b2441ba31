// The clipper's diode current, averaged over each sample inside the solve: while the diodes carry next to nothing
// (channel A playing, or channel B far below the knee) the circuit is exactly as solved, and driven hard it neither
// rings nor overshoots (a mean taken half a sample late would, inside the clipper's stiff loop).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "amp/Core.h"

namespace {

using r318::Core;

constexpr double RATE = 96000;  // 2x: where the averaging departs most from the instantaneous current

Core settledCore(r318::Setting const& s) {
  Core c;
  c.init(RATE, r318::Parts{}, s);
  c.settle(0.2, nullptr);
  return c;
}

struct Pair {
  double peakOut = 0, peakDiff = 0, peakClipper = 0;
};

// The same sine through two copies of one settled core, the second with its currents as solved: the largest output
// of the averaged one, the largest difference of the two, and the ratio of their largest clipper voltages.
Pair compare(r318::Setting const& s, double volts, double hz, int samples) {
  Core averaged = settledCore(s);
  Core plain = averaged;
  plain.runner.averages.clear();
  double a[r318::CIRCUIT_OUTPUTS], b[r318::CIRCUIT_OUTPUTS];
  Pair r;
  double peakClipperPlain = 0;
  for (int n = 0; n < samples; ++n) {
    double const x = volts * std::sin(2 * std::numbers::pi * hz * n / RATE);
    averaged.step(x, a);
    plain.step(x, b);
    r.peakOut = std::max(r.peakOut, std::fabs(a[r318::OUT_POWER_IN]));
    r.peakDiff = std::max(r.peakDiff, std::fabs(a[r318::OUT_POWER_IN] - b[r318::OUT_POWER_IN]));
    r.peakClipper = std::max(r.peakClipper, std::fabs(a[r318::OUT_CLIPPER]));
    peakClipperPlain = std::max(peakClipperPlain, std::fabs(b[r318::OUT_CLIPPER]));
  }
  r.peakClipper /= peakClipperPlain;
  return r;
}

r318::Setting channelB(double gain) {
  r318::Setting s;
  s.channelB = true;
  s.gainB = gain;
  return s;
}

TEST(ClipperAverage, FarBelowTheKneeTheOutputStaysAsSolved) {
  struct Case {
    const char* name;
    r318::Setting setting;
    double volts, hz;
  } const cases[] = {
      {"channel A, defaults", r318::Setting{}, 0.2, 1000},
      {"channel B gain 5", channelB(0.5), 0.002, 5000},
      {"channel B gain 10", channelB(1), 0.0005, 15000},
  };
  for (Case const& c : cases) {
    Pair const r = compare(c.setting, c.volts, c.hz, 4800);
    EXPECT_EQ(r.peakDiff, 0.0) << c.name << ": " << 20 * std::log10(r.peakDiff / r.peakOut) << " dB of the peak";
  }
}

TEST(ClipperAverage, DrivenHardItDoesNotOvershoot) {
  for (double hz : {1000.0, 5000.0, 12000.0}) {
    Pair const r = compare(channelB(1), 1.0, hz, 4800);
    EXPECT_LT(r.peakClipper, 1.02) << hz << " Hz: clipper peak against the instantaneous current's";
    EXPECT_GT(r.peakClipper, 0.9) << hz << " Hz";
  }
}

}  // namespace
