// Loudspeaker model: the running filter against its analytic response, level, rear delay, section designs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "amp/Speaker.h"

namespace {

constexpr double PI = std::numbers::pi;
double db(double x) { return 20 * std::log10(x); }

// Steady-state gain of the running speaker for a sine at f: settle, then correlate over whole periods.
double measuredGain(r318::Speaker speaker, double f, double fs) {
  int const settle = static_cast<int>(0.4 * fs);
  int const periods = std::max(4, static_cast<int>(f * 0.05));
  int const length = static_cast<int>(std::lround(periods * fs / f));
  double const w = 2 * PI * f / fs;
  for (int n = 0; n < settle; ++n) speaker(std::sin(w * n));
  double re = 0, im = 0;
  for (int n = settle; n < settle + length; ++n) {
    double const y = speaker(std::sin(w * n));
    re += y * std::sin(w * n);
    im += y * std::cos(w * n);
  }
  return 2 * std::hypot(re, im) / length;
}

double terminalAt1k(r318::SpeakerParams const& p) {
  double const wt = 2 * PI * 1000 * p.cOut * p.rLoad;
  return wt / std::hypot(1, wt);
}

// The running filter (sections, gain and delay line) follows the analytic model shape within 1 dB from
// 50 Hz to 10 kHz at 96 kHz, and its 1 kHz level equals the terminal path's.
TEST(Speaker, RunningFilterFollowsTheAnalyticModel) {
  double const fs = 96000;
  r318::SpeakerParams const p;
  r318::Speaker speaker;
  speaker.design(fs, p);
  double const scale = terminalAt1k(p) / std::abs(r318::acoustic(1000, p));  // analytic level at 1 kHz := J

  EXPECT_NEAR(db(measuredGain(speaker, 1000, fs) / terminalAt1k(p)), 0, 0.1);
  double worst = 0, worstF = 0;
  for (double f = 50; f <= 10001; f *= std::pow(2.0, 1.0 / 6)) {
    double const deviation = db(measuredGain(speaker, f, fs) / (scale * std::abs(r318::acoustic(f, p))));
    if (std::fabs(deviation) > std::fabs(worst)) worst = deviation, worstF = f;
  }
  std::printf("worst deviation %.3f dB at %.0f Hz\n", worst, worstF);
  EXPECT_LT(std::fabs(worst), 1.0) << worstF;
}

TEST(Speaker, RearDelayInSamples) {
  r318::SpeakerParams const p;
  EXPECT_NEAR(r318::rearDelay(p), 0.000813, 1e-6);
  struct Case {
    double fs;
    int whole;
    double total;
  };
  for (Case c : {Case{48000, 39, 39.0}, Case{192000, 156, 156.1}}) {
    r318::Speaker s;
    s.design(c.fs, p);
    EXPECT_EQ(s.delay, c.whole);
    EXPECT_NEAR(s.delay + s.frac, c.total, 0.05);
    EXPECT_EQ(s.line.size(), static_cast<size_t>(c.whole) + 2);
  }
}

// With the rear wave made instantaneous (no path) the delay is 0: the line must read the value just written.
TEST(Speaker, ZeroDelayReadsTheCurrentSample) {
  r318::SpeakerParams p;
  p.path = 0;
  r318::Speaker s;
  s.design(48000, p);
  EXPECT_EQ(s.delay, 0);
  EXPECT_EQ(s.frac, 0);
  double const f = 50;
  // Front minus its own low-passed copy: at 50 Hz far below the cone region this is the high-pass
  // complement of the rear section, so the analytic and running responses still agree.
  double const expected = std::abs(r318::acoustic(f, p)) * terminalAt1k(p) / std::abs(r318::acoustic(1000, p));
  EXPECT_NEAR(db(measuredGain(s, f, 48000) / expected), 0, 0.05);  // one sample late would be ~0.2 dB
}

TEST(Speaker, PeakingSectionWithoutGainPassesUnchanged) {
  r318::IirSection const s = r318::peaking({1000, 2.0, 0.0}, 48000);
  EXPECT_NEAR(s.b[0], 1, 1e-9);
  EXPECT_NEAR(s.b[1], s.a[1], 1e-9);
  EXPECT_NEAR(s.b[2], s.a[2], 1e-9);
}

TEST(Speaker, OpenBackCancelsTheLowEnd) {
  r318::SpeakerParams const p;
  // Third-order fall of the front wave plus the rear cancellation: far more than 18 dB per octave.
  double const at40 = std::abs(r318::acoustic(40, p)), at20 = std::abs(r318::acoustic(20, p));
  EXPECT_LT(db(at20 / at40), -18.0);
  EXPECT_LT(std::abs(r318::acoustic(1, p)), 1e-6 * std::abs(r318::acoustic(1000, p)));
}

TEST(Speaker, DesignClearsStateAndClearRestartsSilence) {
  r318::Speaker s;
  s.design(96000, r318::SpeakerParams{});
  for (int n = 0; n < 500; ++n) s(std::sin(0.05 * n) * 20);
  s.clear();
  EXPECT_EQ(s.writePos, 0);
  for (int n = 0; n < 200; ++n) ASSERT_EQ(s(0.0), 0.0) << n;
}

// The chain runs its sections at fixed orders, so a design that gave a section another order would be run
// wrongly rather than fail; it must give these, at every rate.
TEST(Speaker, DesignGivesTheOrdersTheChainRuns) {
  for (double fs : {48000.0, 96000.0, 192000.0}) {
    r318::Speaker s;
    s.design(fs, r318::SpeakerParams{});
    EXPECT_EQ(s.front.order, 3);
    EXPECT_EQ(s.lowB.order, 2);
    EXPECT_EQ(s.lowC.order, 2);
    for (auto const& peak : s.peaks) EXPECT_EQ(peak.order, 2);
    EXPECT_EQ(s.rear.order, 1);
  }
}

}  // namespace
