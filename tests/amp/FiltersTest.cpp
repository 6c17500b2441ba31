// Filter building blocks: the IIR section, the bilinear transform and the power stage built from them.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "amp/Bilinear.h"
#include "amp/IirSection.h"
#include "amp/PowerStage.h"

namespace {

using cplx = std::complex<double>;
constexpr double PI = std::numbers::pi;

cplx polyAt(double const* c, int order, cplx x) {
  cplx sum = 0, power = 1;
  for (int k = 0; k <= order; ++k, power *= x) sum += c[k] * power;
  return sum;
}

// Digital response of a section at f Hz for rate fs.
cplx sectionAt(r318::IirSection const& s, double f, double fs) {
  cplx const zInv = std::exp(cplx(0, -2 * PI * f / fs));
  return polyAt(s.b, s.order, zInv) / polyAt(s.a, s.order, zInv);
}

double db(double x) { return 20 * std::log10(x); }

TEST(IirSection, OrderZeroPassesAndHigherOrdersFollowTheDifferenceEquation) {
  r318::IirSection through;
  through.b[0] = 7;  // ignored at order 0
  EXPECT_EQ(through(0.25), 0.25);

  // y[n] = Σ b_k x[n−k] − Σ a_k y[n−k], computed directly for a random-ish fourth-order section.
  r318::IirSection s;
  s.order = 4;
  double const b[5] = {0.2, -0.1, 0.05, 0.3, -0.02}, a[5] = {1, -0.5, 0.2, -0.1, 0.03};
  for (int i = 0; i < 5; ++i) s.b[i] = b[i], s.a[i] = a[i];
  std::vector<double> x(40), y(40);
  for (int n = 0; n < 40; ++n) x[n] = std::sin(0.7 * n) + (n == 3 ? 1 : 0);
  for (int n = 0; n < 40; ++n) {
    double acc = 0;
    for (int k = 0; k < 5 && k <= n; ++k) acc += b[k] * x[n - k] - (k > 0 ? a[k] * y[n - k] : 0);
    y[n] = acc;
    EXPECT_NEAR(s(x[n]), y[n], 1e-12) << n;
  }
  s.clear();
  EXPECT_EQ(s(0.0), 0.0);
}

TEST(Bilinear, FirstOrderMatchesItsClosedForm) {
  double const b[2] = {3, 0.002}, a[2] = {1.5, 0.0004};
  double bz[2], az[2];
  double const fs = 44100, K = 2 * fs, D = a[0] + a[1] * K;
  r318::bilinear(b, a, 1, fs, bz, az);
  EXPECT_DOUBLE_EQ(bz[0], (b[0] + b[1] * K) / D);
  EXPECT_DOUBLE_EQ(bz[1], (b[0] - b[1] * K) / D);
  EXPECT_DOUBLE_EQ(az[0], 1);
  EXPECT_DOUBLE_EQ(az[1], (a[0] - a[1] * K) / D);
}

// Every order: the digital response at f equals the analog one at the warped frequency 2·fs·tan(π·f/fs).
TEST(Bilinear, DigitalResponseIsTheAnalogOneAtTheWarpedFrequency) {
  double const fs = 96000;
  double const b[5] = {0.5, 2e-4, 3e-8, 1e-12, 2e-17}, a[5] = {1, 3e-4, 4e-8, 2e-12, 1e-17};
  for (int order = 0; order <= 4; ++order) {
    r318::IirSection const s = r318::bilinearSection(b, a, order, fs);
    EXPECT_EQ(s.a[0], 1);
    for (double f : {10.0, 300.0, 5000.0, 30000.0}) {
      cplx const sAnalog(0, 2 * fs * std::tan(PI * f / fs));
      cplx const expected = polyAt(b, order, sAnalog) / polyAt(a, order, sAnalog);
      cplx const got = sectionAt(s, f, fs);
      EXPECT_NEAR(std::abs(got - expected) / std::abs(expected), 0, 1e-9) << order << " " << f;
    }
  }
}

r318::PowerStage defaultStage(double fs) {
  r318::PowerStage stage;
  stage.design(fs, {1.8e6, 100000, 10000, 1e-6, 105, 26, 31, 0.0022, 4.0});
  return stage;
}

TEST(PowerStage, GainIsAAboveTheCornerAndAbout10AtDc) {
  for (double fs : {48000.0, 192000.0}) {
    r318::PowerStage const stage = defaultStage(fs);
    EXPECT_EQ(stage.powerFilter.order, 1);  // the amplifier runs it at that order
    EXPECT_NEAR(std::abs(sectionAt(stage.powerFilter, 0, fs)), 10.025, 0.005);
    EXPECT_NEAR(std::abs(sectionAt(stage.powerFilter, 1000, fs)), 105, 0.05);
    // Pole at 1/(2π·C·Rb) ≈ 15.9 Hz, where |H| = |b0 + j·A| / |1 + j|.
    double const corner = 1 / (2 * PI * 1e-6 * 10000);
    EXPECT_NEAR(std::abs(sectionAt(stage.powerFilter, corner, fs)), std::hypot(10.025, 105) / std::sqrt(2.0), 0.05);
  }
}

TEST(PowerStage, OutputCapacitorIsAHighPassAtItsTimeConstant) {
  double const fs = 96000;
  r318::PowerStage const stage = defaultStage(fs);
  EXPECT_EQ(stage.outputFilter.order, 1);
  double const corner = 1 / (2 * PI * 0.0022 * 4.0);  // 18.1 Hz
  EXPECT_NEAR(db(std::abs(sectionAt(stage.outputFilter, corner, fs))), -3.0103, 0.01);
  EXPECT_NEAR(std::abs(sectionAt(stage.outputFilter, 1000, fs)), 1, 1e-3);
  EXPECT_NEAR(std::abs(sectionAt(stage.outputFilter, 0, fs)), 0, 1e-12);
}

TEST(PowerStage, SoftClipIsContinuousMonotonicAndBelowTheLimit) {
  r318::PowerStage const stage = defaultStage(48000);
  EXPECT_EQ(stage.softClip(26), 26);
  EXPECT_NEAR(stage.softClip(26 + 1e-9), 26, 1e-8);
  EXPECT_EQ(stage.softClip(-12.5), -12.5);
  double previous = 0;
  for (double y = 0; y < 1000; y += 0.25) {
    double const c = stage.softClip(y);
    EXPECT_GE(c, previous) << y;
    EXPECT_LE(c, 31) << y;
    EXPECT_EQ(stage.softClip(-y), -c);
    previous = c;
  }
  EXPECT_NEAR(stage.softClip(1e6), 31, 1e-9);
  EXPECT_TRUE(std::isnan(stage.softClip(NAN)));  // left for the blow-up guard to catch
}

// The antiderivative's slope is the clip itself, with a soft knee and with none.
TEST(PowerStage, SoftClipIntegralDifferentiatesToTheClip) {
  for (double limit : {31.0, 26.0}) {
    r318::PowerStage stage = defaultStage(96000);
    stage.clipLimit = limit;
    EXPECT_EQ(stage.softClipIntegral(0), 0);
    for (double y : {-400.0, -35.0, -27.0, -26.5, -3.0, 0.5, 25.9, 26.1, 28.0, 31.0, 60.0, 1e4}) {
      double const h = 1e-4;
      double const slope = (stage.softClipIntegral(y + h) - stage.softClipIntegral(y - h)) / (2 * h);
      EXPECT_NEAR(slope, stage.softClip(y), 1e-6 * (1 + std::fabs(y))) << limit << ", " << y;
      EXPECT_EQ(stage.softClipIntegral(-y), stage.softClipIntegral(y));
    }
  }
}

// Antialiased, each output is the clip's mean over the segment from the previous input: exactly the two-point
// mean where nothing clips or the clip is off, the clip at the midpoint for inputs too close for the difference
// quotient, and the integral's mean across the knee. clear() starts again from silence.
TEST(PowerStage, AntialiasedOutputIsTheClipsMeanOverEachStep) {
  r318::PowerStage stage = defaultStage(96000);
  stage.antialiased = true;
  auto segmentMean = [&](double a, double b) {
    int const n = 20000;
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += stage.softClip(a + (b - a) * (i + 0.5) / n);
    return sum / n;
  };
  struct Step {
    double from, to;
    bool clip;
    double expected;
  };
  Step const steps[] = {
      {0, 10, true, 5},
      {10, -25, true, -7.5},
      {-25, 25, false, 0},
      {25, 80, false, 52.5},
      {80, 80, true, stage.softClip(80)},
      {80, 80 + 1e-9, true, stage.softClip(80)},
      {20, 40, true, segmentMean(20, 40)},
      {40, -300, true, segmentMean(40, -300)},
      {-300, -26.5, true, segmentMean(-300, -26.5)},
  };
  for (Step const& s : steps) {
    stage.output(s.from, s.clip);
    double const y = stage.output(s.to, s.clip);
    EXPECT_NEAR(y, s.expected, 1e-6) << s.from << " to " << s.to;
    EXPECT_EQ(stage.previous, s.to);
  }
  stage.output(100, true);
  stage.clear();
  EXPECT_EQ(stage.output(2, true), 1);

  stage.antialiased = false;
  EXPECT_EQ(stage.output(80, true), stage.softClip(80));
  EXPECT_EQ(stage.output(80, false), 80);
}

}  // namespace
