// The running circuit's small-signal gain against the linear analysis of the same setting. A circuit in its
// small-signal range has one gain whatever the level, so the gain the solver produces sample by sample must equal
// the response of the netlist linearised at the operating point, from the quietest instrument level to the onset
// of clipping, in both engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "amp/Core.h"
#include "tests/amp/CircuitProbe.h"

namespace {

constexpr double RATE = 96000;          // the default 2x at 48 kHz
constexpr double SETTLE_SECONDS = 1.0;  // the coupling capacitors' transients decay
constexpr int WINDOW = int(RATE);       // one second: every whole frequency in Hz is a bin
constexpr double TOLERANCE_DB = 0.01;
// Prime frequencies, so that no harmonic or second-order product of two tones lands on a third.
constexpr double TONES[] = {31, 97, 307, 1009, 3011, 9973, 14983};
constexpr int TONE_COUNT = int(std::size(TONES));
// Instrument levels, the multitone's peak in volts (0.05 mV to 20 mV); a setting uses those below its onset.
constexpr double LEVELS[] = {0.05e-3, 0.2e-3, 1e-3, 5e-3, 20e-3};
// The onset of clipping, as the linear peak at the clipper's node: the diode pair's current stays below 0.01 % of
// the signal's there (its conductance at rest is in the linear analysis).
constexpr double CLIPPER_ONSET = 0.05;

// The analog frequency the trapezoidal rule maps onto digital frequency f.
double warped(double f) { return RATE / std::numbers::pi * std::tan(std::numbers::pi * f / RATE); }

// A random setting: every knob, switch, jack and taper; the reverb tank off, so that the circuit alone answers.
r318::Setting randomSetting(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> knob(0.0, 1.0);
  std::bernoulli_distribution flip(0.5);
  r318::Setting s;
  for (double* k : {&s.volumeA, &s.trebleA, &s.middleA, &s.bassA, &s.gainB, &s.masterB, &s.trebleB, &s.middleB,
                    &s.bassB, &s.eqLevel, &s.eqQ, &s.eqFreq})
    *k = knob(rng);
  for (bool* b : {&s.fatA, &s.brightA, &s.fatB, &s.brightB, &s.channelB, &s.inputLow}) *b = flip(rng);
  s.taper = std::int32_t(std::uniform_int_distribution<int>(0, 2)(rng));
  s.reverb = 0.0;
  s.tankLinear = true;
  return s;
}

std::string describe(r318::Setting const& s) {
  char text[400];
  std::snprintf(text, sizeof text,
                "channel %c, %s jack, taper %d, A: vol %.2f tre %.2f mid %.2f bass %.2f fat %d bright %d; "
                "B: gain %.2f master %.2f tre %.2f mid %.2f bass %.2f fat %d bright %d; EQ level %.2f Q %.2f "
                "freq %.2f",
                s.channelB ? 'B' : 'A', s.inputLow ? "low" : "high", s.taper, s.volumeA, s.trebleA, s.middleA, s.bassA,
                s.fatA, s.brightA, s.gainB, s.masterB, s.trebleB, s.middleB, s.bassB, s.fatB, s.brightB, s.eqLevel,
                s.eqQ, s.eqFreq);
  return text;
}

struct Response {
  std::complex<double> tone[TONE_COUNT];
};

// V("g") per volt of instrument at each tone, from the netlist linearised at the core's state.
Response linearResponse(r318::Core const& core) {
  Response r;
  for (int t = 0; t < TONE_COUNT; ++t) r.tone[t] = r318::probe::transfer(core, warped(TONES[t]), "g");
  return r;
}

double clipperPeak(r318::Core const& core, double level) {
  double peak = 0;
  for (double f : TONES) peak += std::abs(r318::probe::transfer(core, warped(f), "X")) * level / TONE_COUNT;
  return peak;
}

// V("g") over the analysis window of a core fed the multitone (each tone level / count) from sample 0, with the
// transients of the first second left out.
std::vector<double> runOutput(r318::Core core, double level) {
  int const settle = int(SETTLE_SECONDS * RATE);
  std::vector<double> g(static_cast<std::size_t>(WINDOW));
  double out[r318::CIRCUIT_OUTPUTS];
  for (int n = 0; n < settle + WINDOW; ++n) {
    double x = 0;
    for (double f : TONES) x += std::sin(2 * std::numbers::pi * f * n / RATE);
    core.step(x * level / TONE_COUNT, out);
    if (n >= settle) g[std::size_t(n - settle)] = out[r318::OUT_POWER_IN];
  }
  return g;
}

// The running circuit's V("g") per volt at each tone. What the same core does in silence (its slowest supply
// filter is still settling) is taken away, so that only the answer to the tones is left.
Response runningResponse(r318::Core const& core, std::vector<double> const& silent, double level) {
  std::vector<double> const g = runOutput(core, level);
  int const settle = int(SETTLE_SECONDS * RATE);
  Response r;
  for (int t = 0; t < TONE_COUNT; ++t) {
    std::complex<double> sum = 0;
    for (int n = 0; n < WINDOW; ++n)
      sum += (g[std::size_t(n)] - silent[std::size_t(n)]) *
             std::polar(1.0, -2 * std::numbers::pi * TONES[t] * (n + settle) / RATE);
    // The DFT of sin(wn) over whole periods is N / 2i at its bin.
    r.tone[t] = sum / (std::complex<double>(0, -0.5) * double(WINDOW) * (level / TONE_COUNT));
  }
  return r;
}

class SmallSignalGain : public ::testing::TestWithParam<dk::Engine> {};

TEST_P(SmallSignalGain, EqualsTheLinearResponseAtEveryLevel) {
  dk::Engine const engine = GetParam();
  std::mt19937_64 rng(24);
  for (int c = 0; c < 6; ++c) {
    r318::Setting const setting = randomSetting(rng);
    r318::Core core;
    core.init(RATE, r318::Parts{}, setting, engine);
    core.settle(0.5, nullptr);
    Response const linear = linearResponse(core);
    std::vector<double> const silent = runOutput(core, 0.0);
    for (double level : LEVELS) {
      if (clipperPeak(core, level) > CLIPPER_ONSET) break;
      Response const running = runningResponse(core, silent, level);
      double worst = 0;
      for (int t = 0; t < TONE_COUNT; ++t) {
        double const db = r318::probe::db(running.tone[t]) - r318::probe::db(linear.tone[t]);
        worst = std::max(worst, std::fabs(db));
        EXPECT_LT(std::fabs(db), TOLERANCE_DB) << TONES[t] << " Hz at " << level * 1e3 << " mV, " << describe(setting);
      }
      std::printf("  setting %d, %6.2f mV: worst %.5f dB\n", c, level * 1e3, worst);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, SmallSignalGain, ::testing::Values(dk::Engine::reference, dk::Engine::fast),
                         [](auto const& info) {
                           return std::string(info.param == dk::Engine::fast ? "Fast" : "Reference");
                         });

}  // namespace
