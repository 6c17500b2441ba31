// The small-signal response against the amplifier itself: a small sine through the complete amplifier (circuit,
// power amplifier and output coupling) at a few frequencies, relative to 1 kHz, matches the response curve of
// the same setting.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "amp/Amp.h"
#include "amp/SmallSignal.h"

namespace {

constexpr double RATE = 48000;

// Output level of a 1 mV sine at f through a copy of `amp`, after a quarter second to settle.
double sineLevel(const r318::Amp& amp, double f) {
  r318::Amp a = amp;
  const int settle = static_cast<int>(0.25 * RATE);
  const int n = static_cast<int>(std::lround(std::ceil(0.2 * f) / f * RATE));
  std::vector<float> buf(settle + n);
  for (size_t i = 0; i < buf.size(); ++i)
    buf[i] = static_cast<float>(1e-3 * std::sin(2 * std::numbers::pi * f * i / RATE));
  a.process(buf.data(), static_cast<int>(buf.size()));
  double re = 0, im = 0;
  for (int i = 0; i < n; ++i) {
    const double phase = 2 * std::numbers::pi * f * (settle + i) / RATE;
    re += buf[settle + i] * std::cos(phase);
    im += buf[settle + i] * std::sin(phase);
  }
  return std::hypot(re, im) / n;
}

TEST(SmallSignalResponse, MatchesTheAmplifierDrivenWithSines) {
  std::unique_ptr<r318::Amp> amp = r318::newAmp(RATE, 1, nullptr);
  ASSERT_TRUE(amp);
  const std::vector<double> frequencies = {100, 400, 1000, 3000};
  r318::Core core = amp->core;
  std::vector<double> curve;
  r318::responseCurve(core, r318::referenceSetting(r318::Setting{}), false, frequencies, curve);
  ASSERT_EQ(curve.size(), frequencies.size());
  EXPECT_NEAR(curve[2], 0, 1e-9) << "normalised at 1 kHz";

  const double at1k = sineLevel(*amp, 1000);
  for (size_t i = 0; i < frequencies.size(); ++i)
    EXPECT_NEAR(curve[i], 20 * std::log10(sineLevel(*amp, frequencies[i]) / at1k), 0.5) << frequencies[i] << " Hz";
}

TEST(SmallSignalResponse, ReferenceKeepsTheJackAndTaperAndNothingElse) {
  r318::Setting played;
  played.volumeA = 0.9;
  played.eqLevel = 1.0;
  played.reverb = 0.7;
  played.brightB = played.channelB = true;
  played.inputLow = true;
  played.taper = r318::TAPER_LINEAR;
  played.tankDrive = 2;
  r318::Setting expected;
  expected.inputLow = true;
  expected.taper = r318::TAPER_LINEAR;
  EXPECT_EQ(r318::referenceSetting(played), expected);
}

}  // namespace
