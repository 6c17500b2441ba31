// The demo's guitar: string pitch and decay, and the riff as the amplifier will receive it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tools/r318/DemoRiff.h"

namespace r318cli {
namespace {

constexpr int RATE = 48000;

double magnitudeAt(const std::vector<float>& x, double f) {
  double re = 0, im = 0;
  for (size_t n = 0; n < x.size(); ++n) {
    double const w = 0.5 - 0.5 * std::cos(2 * M_PI * n / x.size());  // Hann window
    re += w * x[n] * std::cos(2 * M_PI * f * n / RATE);
    im += w * x[n] * std::sin(2 * M_PI * f * n / RATE);
  }
  return std::hypot(re, im);
}

double rms(const std::vector<float>& x, double from, double to) {
  double sum = 0;
  size_t const a = static_cast<size_t>(from * RATE), b = static_cast<size_t>(to * RATE);
  for (size_t i = a; i < b; ++i) sum += x[i] * x[i];
  return std::sqrt(sum / (b - a));
}

std::vector<float> pluck(double midi, bool palmMute, double length = 2.0) {
  std::vector<float> out(RATE * 2, 0.0f);
  addPluck({0.0, length, midi, 0.8, palmMute}, RATE, 12345, out);
  return out;
}

TEST(PluckedString, SoundsAtItsPitchAcrossTheNeck) {
  for (double midi : {40.0, 47.0, 55.0, 64.0, 76.0}) {
    double const f0 = 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
    auto const x = pluck(midi, false);
    std::vector<float> const window(x.begin() + RATE / 10, x.begin() + RATE / 10 + RATE / 2);
    double best = 0, bestF = 0;
    for (double f = f0 * 0.97; f < f0 * 1.03; f += f0 * 0.0005) {
      double const m = magnitudeAt(window, f);
      if (m > best) best = m, bestF = f;
    }
    EXPECT_NEAR(bestF / f0, 1.0, 0.003) << "MIDI " << midi;  // within 5 cents
  }
}

TEST(PluckedString, PalmMuteAndReleaseStopTheString) {
  auto const open = pluck(40, false), muted = pluck(40, true), released = pluck(40, false, 0.3);
  double const ringing = rms(open, 0.4, 0.5);
  EXPECT_GT(ringing, 0.1 * rms(open, 0.0, 0.1)) << "an open low E rings on";
  EXPECT_LT(rms(muted, 0.4, 0.5), 0.01 * ringing);
  EXPECT_LT(rms(released, 0.5, 0.6), 0.01 * ringing);
  for (float s : open) ASSERT_TRUE(std::isfinite(s));
}

TEST(DemoRiff, IsTwentySecondsOfGuitarPeakingAtHalfScale) {
  auto const di = demoGuitar(RATE);
  ASSERT_EQ(di.size(), static_cast<size_t>(DEMO_SECONDS * RATE));
  float peak = 0;
  double mean = 0;
  for (float s : di) {
    ASSERT_TRUE(std::isfinite(s));
    peak = std::max(peak, std::fabs(s));
    mean += s;
  }
  EXPECT_NEAR(peak, DEMO_PEAK, 1e-6);
  EXPECT_LT(std::fabs(mean / di.size()), 1e-3) << "a DI signal carries no DC";
  EXPECT_EQ(di, demoGuitar(RATE)) << "the demo must be reproducible";
  // The amplifier goes idle after two seconds of silence; the riff never pauses for long.
  for (double t = 0.2; t + 0.5 < 19.5; t += 0.25) EXPECT_GT(rms(di, t, t + 0.5), 1e-3) << "quiet at " << t << " s";
  EXPECT_LT(rms(di, 19.9, 20.0), 0.01 * rms(di, 18.2, 18.4)) << "the last chord is let go before the end";

  auto const riff = demoRiff();
  EXPECT_TRUE(std::any_of(riff.begin(), riff.end(), [](const Pluck& p) { return p.palmMute; }));
  EXPECT_TRUE(std::any_of(riff.begin(), riff.end(), [](const Pluck& p) { return !p.palmMute; }));
}

}  // namespace
}  // namespace r318cli
