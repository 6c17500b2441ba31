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

// Level of a sine at f through `process` (float samples in place), after `settleSeconds`.
template <class Process>
double sineLevel(Process&& process, double f, double settleSeconds, double amplitude) {
  const int settle = static_cast<int>(settleSeconds * RATE);
  const int n = static_cast<int>(std::lround(std::ceil(0.2 * f) / f * RATE));
  std::vector<float> buf(settle + n);
  for (size_t i = 0; i < buf.size(); ++i)
    buf[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * f * i / RATE));
  process(buf.data(), static_cast<int>(buf.size()));
  double re = 0, im = 0;
  for (int i = 0; i < n; ++i) {
    const double phase = 2 * std::numbers::pi * f * (settle + i) / RATE;
    re += buf[settle + i] * std::cos(phase);
    im += buf[settle + i] * std::sin(phase);
  }
  return std::hypot(re, im) / n;
}

// Output level of a 1 mV sine at f through a copy of `amp`, after a quarter second to settle.
double sineLevel(const r318::Amp& amp, double f) {
  r318::Amp a = amp;
  return sineLevel([&a](float* buf, int n) { a.process(buf, n); }, f, 0.25, 1e-3);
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

// At the host rate, and above all at 1x, the top octave of what the amplifier plays falls away from the
// continuous-time circuit's response: the curve for the rate and factor played follows the amplifier there.
TEST(SmallSignalResponse, AtTheRateAndFactorPlayedMatchesTheAmplifierUpTo20kHz) {
  const std::vector<double> frequencies = {1000, 5000, 12000, 20000};
  for (int os : {1, 2}) {  // without and with the resampling filters; 4x differs only in their taps
    std::unique_ptr<r318::Amp> amp = r318::newAmp(RATE, os, nullptr);
    ASSERT_TRUE(amp);
    r318::Core core = amp->core;
    std::vector<double> played, analog;
    r318::responseCurve(core, r318::Setting{}, false, frequencies, played, {RATE, os});
    r318::responseCurve(core, r318::Setting{}, false, frequencies, analog);
    const double at1k = sineLevel(*amp, 1000);
    for (size_t i = 0; i < frequencies.size(); ++i) {
      const double measured = 20 * std::log10(sineLevel(*amp, frequencies[i]) / at1k);
      EXPECT_NEAR(played[i], measured, 0.05) << os << "x, " << frequencies[i] << " Hz";
      if (os == 1 && frequencies[i] == 20000) {
        EXPECT_GT(analog[i] - measured, 5) << "the continuous-time curve misses the loss at 1x";
      }
    }
  }
}

// The resampling term of the curve is what the interpolation and decimation filters, with the power stage's
// pair mean between them, do to a sine: flat in the passband, falling through the transition band.
TEST(SmallSignalResponse, ResamplingTermIsTheFiltersOwnResponse) {
  for (int os : {2, 4}) {
    r318::Oversampler o;
    o.design(os, r318::CircuitSmoothing::pairMean);
    const r318::ResamplingResponse term(os);
    for (double f : {1000.0, 18000.0, 20000.0, 21000.0, 22000.0}) {  // above, images fold back onto the sine
      double last = 0;
      auto roundTrip = [&](float* buf, int n) {
        o.clear();
        last = 0;
        for (int i = 0; i < n; ++i)
          buf[i] = static_cast<float>(o.process(buf[i], [&last](double v) noexcept {
            const double mean = (v + last) / 2;  // the power stage's average of each sample with the one before
            last = v;
            return mean;
          }));
      };
      const double measured = sineLevel(roundTrip, f, 0.01, 0.5) / sineLevel([](float*, int) {}, f, 0.01, 0.5);
      EXPECT_NEAR(20 * std::log10(term.magnitude(f, RATE)), 20 * std::log10(measured), 0.05) << os << "x, " << f;
    }
    EXPECT_NEAR(term.magnitude(1000, RATE), 1, 1e-3);
    EXPECT_LT(term.magnitude(23000, RATE), 0.5) << "the transition band shows";
  }
  EXPECT_EQ(r318::ResamplingResponse(1).magnitude(20000, RATE), 1) << "nothing to resample at 1x";
}

TEST(SmallSignalResponse, ReferenceKeepsTheChannelJackAndTaperAndNothingElse) {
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
  expected.channelB = true;
  EXPECT_EQ(r318::referenceSetting(played), expected);
}

}  // namespace
