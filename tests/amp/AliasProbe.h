#pragma once
// Aliasing of the whole amplifier, measured as the plug-in plays it at 48 kHz (linear reverb tank, output level
// 0 dB): a coherent full-scale sine in, and out of the settled output the strongest component between 20 Hz and
// 20 kHz that is neither the fundamental nor one of its harmonics, in dBFS. A render at a much higher internal
// rate (32x) is the reference for everything the sampling adds: residual() fits a short linear filter between
// the two.
//
// The analysis window is a periodic four-term Blackman-Harris over 2^14 samples and the tone sits on a bin, so
// the tone and every harmonic stay within ±3 bins of their own and leak nowhere else.
#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

#include "amp/Amp.h"

namespace r318::alias {

constexpr double RATE = 48000;
constexpr int WINDOW = 1 << 14;
constexpr int SETTLE = 12000;  // host samples of the tone before the window: the coupling capacitors settle
constexpr int REFERENCE_OS = 32;

// What the plug-in's parameters set besides the circuit's Setting.
struct Case {
  const char* name;
  Setting setting;
  double instrumentMv = 1000;
  bool powerClip = true;
  bool speaker = false;
};

// The bin nearest to `hz`, and the tone's exact frequency on it.
inline int binOf(double hz) { return static_cast<int>(std::lround(hz * WINDOW / RATE)); }
inline double onBin(double hz) { return binOf(hz) * RATE / WINDOW; }

// Output of a copy of the cached settled amplifier at factor `os`, set to `c`, playing a full-scale sine at
// `hz` (put on a bin): the WINDOW samples after SETTLE.
inline std::vector<double> render(Case const& c, int os, double hz) {
  static std::unique_ptr<Amp> prototypes[REFERENCE_OS + 1];
  if (!prototypes[os]) prototypes[os] = newAmp(RATE, os, nullptr);
  Amp a = *prototypes[os];
  Setting s = c.setting;
  s.tankLinear = true;
  s.tankDrive = 0;
  a.setting = s;
  a.core.apply(s);
  a.inputGain = c.instrumentMv / 1000;
  a.powerClip = c.powerClip;
  a.speakerOn = c.speaker;
  a.finishSpeakerFade();

  double const w = 2 * std::numbers::pi * onBin(hz) / RATE;
  std::vector<float> buf(SETTLE + WINDOW);
  for (size_t n = 0; n < buf.size(); ++n) buf[n] = static_cast<float>(std::sin(w * double(n)));
  a.process(buf.data(), static_cast<int>(buf.size()));
  return {buf.begin() + SETTLE, buf.end()};
}

// In place, radix 2, forward.
inline void fft(std::vector<std::complex<double>>& x) {
  size_t const n = x.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    std::complex<double> const step = std::polar(1.0, -2 * std::numbers::pi / double(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> t = 1;
      for (size_t k = 0; k < len / 2; ++k, t *= step) {
        std::complex<double> const u = x[i + k], v = x[i + k + len / 2] * t;
        x[i + k] = u + v;
        x[i + k + len / 2] = u - v;
      }
    }
  }
}

// Amplitude per bin, scaled so that a sine of peak 1 on a bin reads 1 there.
inline std::vector<double> spectrum(std::vector<double> const& y) {
  constexpr double A[] = {0.35875, 0.48829, 0.14128, 0.01168};
  std::vector<std::complex<double>> x(WINDOW);
  for (int n = 0; n < WINDOW; ++n) {
    double const p = 2 * std::numbers::pi * n / WINDOW;
    x[n] = y[n] * (A[0] - A[1] * std::cos(p) + A[2] * std::cos(2 * p) - A[3] * std::cos(3 * p));
  }
  fft(x);
  std::vector<double> mag(WINDOW / 2);
  for (int k = 0; k < WINDOW / 2; ++k) mag[k] = 2 * std::abs(x[k]) / (WINDOW * A[0]);
  return mag;
}

inline double dbfs(double peak) { return 20 * std::log10(std::max(peak, 1e-20)); }

// The strongest component from 20 Hz to 20 kHz more than 4 bins from every multiple of the tone's bin, dBFS.
inline double strongestAlias(std::vector<double> const& y, double hz) {
  std::vector<double> const mag = spectrum(y);
  int const tone = binOf(hz);
  double worst = 0;
  for (int k = binOf(20); k <= binOf(20000); ++k) {
    int const offHarmonic = std::min(k % tone, tone - k % tone);
    if (offHarmonic > 4) worst = std::max(worst, mag[k]);
  }
  return dbfs(worst);
}

// IEC 61672 A-weighting as an amplitude factor, 1 at 1 kHz.
inline double aWeight(double f) {
  double const f2 = f * f;
  double const ra =
      12194.0 * 12194.0 * f2 * f2 /
      ((f2 + 20.6 * 20.6) * std::sqrt((f2 + 107.7 * 107.7) * (f2 + 737.9 * 737.9)) * (f2 + 12194.0 * 12194.0));
  return ra * 1.2589412;  // +2.00 dB
}

// Every component from 20 Hz to 20 kHz more than 4 bins from every multiple of the tone's bin, A-weighted and
// summed by power: the amplitude of the one sine of the same power, dBFS. (The window's equivalent noise bandwidth,
// 2.0044 bins, turns the summed bins into power.)
inline double aWeightedAliases(std::vector<double> const& y, double hz) {
  std::vector<double> const mag = spectrum(y);
  int const tone = binOf(hz);
  double power = 0;
  for (int k = binOf(20); k <= binOf(20000); ++k) {
    int const offHarmonic = std::min(k % tone, tone - k % tone);
    if (offHarmonic > 4) {
      double const a = mag[k] * aWeight(k * RATE / WINDOW);
      power += a * a;
    }
  }
  return dbfs(std::sqrt(power / 2.0044));
}

// RMS of y − h * reference for the best FIR h of FIT_TAPS taps centred on lag 0, in dBFS (a full-scale sine's RMS
// reads 0). The filter takes up what the rates may differ in linearly: the circuit's bilinear warping and the
// resampling filters' ripple.
constexpr int FIT_TAPS = 17;

inline double residual(std::vector<double> const& y, std::vector<double> const& reference) {
  constexpr int half = FIT_TAPS / 2;
  int const n0 = half, n1 = static_cast<int>(y.size()) - half;
  auto ref = [&](int n, int k) { return reference[size_t(n - k + half)]; };
  // Normal equations R·h = p, solved by Gaussian elimination with partial pivoting.
  std::vector<double> r(FIT_TAPS * FIT_TAPS, 0.0), h(FIT_TAPS, 0.0);
  for (int n = n0; n < n1; ++n)
    for (int i = 0; i < FIT_TAPS; ++i) {
      h[i] += ref(n, i) * y[size_t(n)];
      for (int j = 0; j < FIT_TAPS; ++j) r[i * FIT_TAPS + j] += ref(n, i) * ref(n, j);
    }
  for (int c = 0; c < FIT_TAPS; ++c) {
    int pivot = c;
    for (int i = c + 1; i < FIT_TAPS; ++i)
      if (std::fabs(r[i * FIT_TAPS + c]) > std::fabs(r[pivot * FIT_TAPS + c])) pivot = i;
    for (int j = 0; j < FIT_TAPS; ++j) std::swap(r[c * FIT_TAPS + j], r[pivot * FIT_TAPS + j]);
    std::swap(h[c], h[pivot]);
    if (r[c * FIT_TAPS + c] == 0) continue;
    for (int i = 0; i < FIT_TAPS; ++i) {
      if (i == c) continue;
      double const f = r[i * FIT_TAPS + c] / r[c * FIT_TAPS + c];
      for (int j = c; j < FIT_TAPS; ++j) r[i * FIT_TAPS + j] -= f * r[c * FIT_TAPS + j];
      h[i] -= f * h[c];
    }
  }
  for (int i = 0; i < FIT_TAPS; ++i) h[i] = r[i * FIT_TAPS + i] != 0 ? h[i] / r[i * FIT_TAPS + i] : 0;
  double e = 0;
  for (int n = n0; n < n1; ++n) {
    double fit = 0;
    for (int k = 0; k < FIT_TAPS; ++k) fit += h[k] * ref(n, k);
    e += (y[size_t(n)] - fit) * (y[size_t(n)] - fit);
  }
  return dbfs(std::sqrt(2 * e / double(n1 - n0)));
}

}  // namespace r318::alias
