// Small-signal checks of the settled amplifier circuit, as on a bench: stage gains, EQ, jack, reverb recovery.
#include <gtest/gtest.h>

#include "CircuitProbe.h"

using namespace r318;
using namespace r318::probe;

namespace {

// A non-inverting stage of ideal gain G built from an op-amp of open-loop gain A: G / (1 + G / A).
double finiteGain(double G) { return G / (1 + G / 10000); }

Core withSetting(Setting const& s) {
  Core c = settled(48000);
  c.apply(s);
  return c;
}

}  // namespace

TEST(CircuitResponse, StageGainsAboveTheirCorners) {
  Core const& c = settled(48000);
  struct Case {
    char const* out;
    char const* in;
    double gain;
    int input;
  };
  Case const stages[] = {
      {"a1", "n1", 11, IN_INSTRUMENT},                                         // input stage, 1 + 10k / 1k
      {"a2a", "i2pa", 4.3, IN_INSTRUMENT},                                     // second stages, 1 + 3.3k / 1k
      {"a2b", "i2pb", 4.3, IN_INSTRUMENT}, {"a3", "i3p", 6.6, IN_INSTRUMENT},  // channel A third stage, 1 + 5.6k / 1k
      {"a3b", "i3pb", 5.7, IN_INSTRUMENT},                                     // channel B gain stage, 1 + 4.7k / 1k
      {"a7", "Pt", 101, IN_PICKUP},                                            // reverb recovery, 1 + 100k / 1k
  };
  for (Case const& s : stages) {
    double f = s.input == IN_PICKUP ? 5000 : 1000;
    EXPECT_NEAR(std::abs(transfer(c, f, s.out, s.in, s.input)), finiteGain(s.gain), 0.003 * s.gain) << s.out;
  }
  EXPECT_NEAR(std::abs(transfer(c, 1000, "a1", "n1")), 10.99, 0.01);
  // Around the input stage's corner: 1 + 10k / (1k + 1 / (jω · 10 µF)), falling towards 1 below 16 Hz.
  for (double f : {2.0, 16.0, 100.0}) {
    std::complex<double> leg = 1000.0 + 1.0 / std::complex<double>(0, 2 * M_PI * f * 1e-5);
    double g = std::abs(1.0 + 10000.0 / leg);
    EXPECT_NEAR(std::abs(transfer(c, f, "a1", "n1")), finiteGain(g), 0.01 * g) << f;
  }
  // The reverb driver: 1 + 100k / (2.2k + 1 / (jω · 2.2 nF)), about 46 above the leg's 33 kHz corner.
  for (double f : {1000.0, 33000.0, 300000.0}) {
    std::complex<double> leg = 2200.0 + 1.0 / std::complex<double>(0, 2 * M_PI * f * 2.2e-9);
    double g = std::abs(1.0 + 100000.0 / leg);
    EXPECT_NEAR(std::abs(transfer(c, f, "ar", "rv2")), finiteGain(g), 0.01 * g) << f;
  }
}

TEST(CircuitResponse, LowJackIsAboutTwelveDecibelsBelowHigh) {
  Setting low;
  low.inputLow = true;
  double drop = db(transfer(withSetting(low), 1000, "a1")) - db(transfer(settled(48000), 1000, "a1"));
  EXPECT_NEAR(drop, -12.4, 0.3);
}

TEST(CircuitResponse, EqIsFlatAtLevelZeroForEveryQAndFrequency) {
  for (double q : {0.0, 0.5, 1.0})
    for (double fr : {0.0, 0.28, 0.5, 1.0}) {
      Setting s;
      s.eqQ = q;
      s.eqFreq = fr;
      Core c = withSetting(s);
      for (double f : {30.0, 100.0, 300.0, 1000.0, 3000.0, 10000.0})
        EXPECT_NEAR(db(transfer(c, f, "v2", "A1")), 0.0, 0.01) << "Q " << q << " freq " << fr << " at " << f;
    }
}

TEST(CircuitResponse, EqBandsPeakAtTheirBreakpointsAndCutMirrorsBoost) {
  double const K[] = {0, 0.28, 0.5, 0.72, 1}, F[] = {100, 200, 500, 1000, 5000};
  for (int k = 0; k < 5; ++k) {
    Setting boost;
    boost.eqFreq = K[k];
    boost.eqLevel = 1;
    Setting cut = boost;
    cut.eqLevel = 0;
    Core up = withSetting(boost), down = withSetting(cut);
    double at = db(transfer(up, F[k], "v2", "A1"));
    // The peak sits at the breakpoint's frequency: 1 % either side is lower.
    EXPECT_GT(at, db(transfer(up, F[k] * 1.01, "v2", "A1"))) << F[k];
    EXPECT_GT(at, db(transfer(up, F[k] / 1.01, "v2", "A1"))) << F[k];
    EXPECT_GT(at, 12.0) << F[k];
    EXPECT_NEAR(at + db(transfer(down, F[k], "v2", "A1")), 0.0, 0.05) << F[k];
  }
}

TEST(CircuitResponse, EqQKnobNarrowsTheBand) {
  Setting broad;
  broad.eqLevel = 1;
  broad.eqQ = 0;
  Setting narrow = broad;
  narrow.eqQ = 1;
  double const f0 = eqCentre(0.5);
  Core b = withSetting(broad), n = withSetting(narrow);
  EXPECT_NEAR(db(transfer(b, f0, "v2", "A1")), db(transfer(n, f0, "v2", "A1")), 0.1);  // same peak
  EXPECT_GT(db(transfer(b, 2 * f0, "v2", "A1")), db(transfer(n, 2 * f0, "v2", "A1")) + 3);
}

TEST(CircuitResponse, ReverbKnobAtZeroAlmostDisconnectsTheRecovery) {
  Core const& c = settled(48000);  // reverb 0: the pot's lower leg is 1 ohm
  Setting full;
  full.reverb = 1;
  double off = db(transfer(c, 1000, "O", "a7", IN_PICKUP));
  double on = db(transfer(withSetting(full), 1000, "O", "a7", IN_PICKUP));
  EXPECT_LT(off, on - 60);
  EXPECT_GT(std::abs(transfer(c, 1000, "a7", "0", IN_PICKUP)), 1.0);  // the recovery circuit keeps running
}

TEST(CircuitResponse, SelectedChannelReachesTheCommonNode) {
  Setting b;
  b.channelB = true;
  b.gainB = 0.3;  // small signal, clipper diodes off
  double a = db(transfer(settled(48000), 1000, "A1", "a3"));
  double viaB = db(transfer(withSetting(b), 1000, "A1", "D"));
  EXPECT_NEAR(a, 0.0, 0.1);  // channel A: straight through its selector
  EXPECT_LT(viaB, 0.0);      // channel B through its master pot
  EXPECT_GT(viaB, -30.0);
  // Channel B selected with its master down: channel A's open selector lets almost nothing through.
  b.masterB = 0;
  EXPECT_LT(db(transfer(withSetting(b), 1000, "A1")), db(transfer(settled(48000), 1000, "A1")) - 60);
}

// Each knob turned up raises its band or level: a pot wired upside down would show here.
TEST(CircuitResponse, KnobsTurnTheRightWay) {
  struct Case {
    double Setting::*knob;
    char const* out;
    char const* ref;
    double hz;
    double minRiseDb;
  };
  Case const cases[] = {
      {&Setting::trebleA, "a2a", "a1", 5000, 6},
      {&Setting::bassA, "a2a", "a1", 60, 6},
      {&Setting::middleA, "a2a", "a1", 500, 3},
      {&Setting::trebleB, "a2b", "a1", 5000, 6},
      {&Setting::bassB, "a2b", "a1", 60, 6},
      {&Setting::middleB, "a2b", "a1", 500, 3},
      // Level pots: 20 · log10(1 / T(0.1)) = 37.5 dB on the log law, 20 dB on the linear reverb pot.
      {&Setting::volumeA, "a3", "a2a", 1000, 36},
      {&Setting::gainB, "a3b", "a2b", 1000, 36},
      {&Setting::masterB, "mw", "D", 1000, 36},
      {&Setting::reverb, "O", "a7", 1000, 19},
  };
  for (Case const& c : cases) {
    Setting low, high;
    low.*c.knob = 0.1;
    high.*c.knob = 1.0;
    int const input = c.knob == &Setting::reverb ? IN_PICKUP : IN_INSTRUMENT;
    double rise = db(transfer(withSetting(high), c.hz, c.out, c.ref, input)) -
                  db(transfer(withSetting(low), c.hz, c.out, c.ref, input));
    EXPECT_GT(rise, c.minRiseDb) << c.out << " at " << c.hz << " Hz";
  }
}

// Pull Bright bypasses the volume pot's upper leg for the treble; Pull Fat adds a capacitor beside the
// treble capacitor and fills the middle (about +8 dB near 800 Hz at the default tone settings).
TEST(CircuitResponse, PullSwitchesShapeTheirBands) {
  struct Case {
    bool Setting::*sw;
    char const* out;
    char const* ref;
    double hz;
  };
  Case const cases[] = {{&Setting::brightA, "a3", "a2a", 5000},
                        {&Setting::brightB, "a3b", "a2b", 5000},
                        {&Setting::fatA, "a2a", "a1", 800},
                        {&Setting::fatB, "a2b", "a1", 800}};
  for (Case const& c : cases) {
    Setting off;
    off.volumeA = off.gainB = 0.3;
    Setting on = off;
    on.*c.sw = true;
    double lift =
        db(transfer(withSetting(on), c.hz, c.out, c.ref)) - db(transfer(withSetting(off), c.hz, c.out, c.ref));
    EXPECT_GT(lift, 3.0) << c.out << " at " << c.hz << " Hz";
    // Far below its band the switch changes little.
    double low = db(transfer(withSetting(on), 40, c.out, c.ref)) - db(transfer(withSetting(off), 40, c.out, c.ref));
    EXPECT_LT(std::fabs(low), lift) << c.out;
  }
}
