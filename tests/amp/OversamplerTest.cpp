// Resampling filters: design, frequency response, and the exact 31-sample delay of the whole round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <numeric>
#include <tuple>
#include <vector>

#include "amp/Oversampler.h"

namespace {

constexpr double PI = std::numbers::pi;
double db(double x) { return 20 * std::log10(x); }

// |Σ h[n]·e^(−iωn)| at hostHz, for taps at os times the host rate.
template <class Taps>
double gain(Taps const& h, int os, double hostHz, double hostRate) {
  std::complex<double> sum = 0;
  double const nu = hostHz / (hostRate * os);
  for (std::size_t n = 0; n < h.size(); ++n) sum += h[n] * std::exp(std::complex<double>(0, -2 * PI * nu * double(n)));
  return std::abs(sum);
}

using r318::CircuitSmoothing;

// The circuit as the tests run it: linear, and for pairMean the mean of each sample and the one before.
struct LinearCircuit {
  CircuitSmoothing smoothing;
  double last = 0;
  double operator()(double v) {
    double const y = smoothing == CircuitSmoothing::pairMean ? (v + last) / 2 : v;
    last = v;
    return y;
  }
  double gain(double hostHz, double hostRate, int os) const {
    return smoothing == CircuitSmoothing::pairMean ? std::cos(PI * hostHz / (hostRate * os)) : 1.0;
  }
};

class Factor : public ::testing::TestWithParam<std::tuple<int, CircuitSmoothing>> {
 protected:
  int os() const { return std::get<0>(GetParam()); }
  CircuitSmoothing smoothing() const { return std::get<1>(GetParam()); }
  r318::Oversampler designed() const {
    r318::Oversampler o;
    o.design(os(), smoothing());
    return o;
  }
};

TEST_P(Factor, LinearPhaseTapsWithUnitGainAtDc) {
  r318::Oversampler const o = designed();
  int const L = 32 * os() + (smoothing() == CircuitSmoothing::pairMean ? 0 : 1);
  ASSERT_EQ(o.firLength, L);
  ASSERT_EQ(o.fir.size(), std::size_t(L));
  EXPECT_NEAR(std::accumulate(o.fir.begin(), o.fir.end(), 0.0), 1.0, 1e-14);
  for (int n = 0; n < L; ++n) EXPECT_NEAR(o.fir[n], o.fir[L - 1 - n], 1e-16);
  r318::Oversampler::Taps const in = o.interpolationTaps();
  ASSERT_EQ(in.size(), std::size_t(32 * os() - 1));
  EXPECT_NEAR(std::accumulate(in.begin(), in.end(), 0.0), 1.0, 1e-14);
  for (std::size_t n = 0; n < in.size(); ++n) EXPECT_NEAR(in[n], in[in.size() - 1 - n], 1e-16);
  // Every interpolation tap lands in exactly one phase; the single missing one (index 32·os − 1) is zero.
  EXPECT_NEAR(std::accumulate(o.poly.begin(), o.poly.end(), 0.0), 1.0, 1e-14);
  EXPECT_EQ(o.poly[(os() - 1) * 32 + 31], 0.0);
}

// The round trip with the circuit's own smoothing is flat to 20 kHz at 48 kHz within 0.03 dB; from 28 kHz up,
// where the images of the passband lie and whatever would fold into it, both filters reject by at least 94 dB.
TEST_P(Factor, FlatTo20kHzAndRejectingFrom28kHz) {
  r318::Oversampler const o = designed();
  r318::Oversampler::Taps const in = o.interpolationTaps();
  LinearCircuit const circuit{smoothing()};
  double passWorst = 0, stopDecimation = -300, stopInterpolation = -300;
  for (double f = 0; f <= 20000; f += 100) {
    double const g = gain(in, os(), f, 48000) * circuit.gain(f, 48000, os()) * gain(o.fir, os(), f, 48000);
    passWorst = std::max(passWorst, std::fabs(db(g)));
  }
  for (double f = 28000; f <= 24000.0 * os(); f += 25.0 * os()) {
    stopDecimation = std::max(stopDecimation, db(gain(o.fir, os(), f, 48000)));
    stopInterpolation = std::max(stopInterpolation, db(gain(in, os(), f, 48000)));
  }
  std::printf("os %d: passband within %.4f dB, stopband %.1f dB (decimation), %.1f dB (interpolation)\n", os(),
              passWorst, stopDecimation, stopInterpolation);
  EXPECT_LT(passWorst, 0.03);
  EXPECT_LT(stopDecimation, -94.0);
  EXPECT_LT(stopInterpolation, -94.0);
}

// With a linear circuit in place the round trip is a pure delay of 31 host samples for a signal inside the
// passband.
TEST_P(Factor, RoundTripDelaysBy31HostSamples) {
  r318::Oversampler o = designed();
  LinearCircuit circuit{smoothing()};
  int const n = 4000;
  std::vector<double> in(n), out(n);
  for (int i = 0; i < n; ++i)
    in[i] = 0.5 * std::sin(2 * PI * 441 * i / 48000) + 0.3 * std::sin(2 * PI * 7919 * i / 48000 + 1) +
            0.1 * std::sin(2 * PI * 19013 * i / 48000);
  int calls = 0;
  for (int i = 0; i < n; ++i)
    out[i] = o.process(in[i], [&](double v) {
      ++calls;
      return circuit(v);
    });
  EXPECT_EQ(calls, n * os());

  int bestLag = -1;
  double best = -1;
  for (int lag = 0; lag < 64; ++lag) {
    double c = 0;
    for (int i = 200; i < n - 64; ++i) c += out[i + lag] * in[i];
    if (c > best) best = c, bestLag = lag;
  }
  EXPECT_EQ(bestLag, r318::Oversampler::LATENCY);
  double residual = 0;
  for (int i = 200; i < n; ++i) residual = std::max(residual, std::fabs(out[i] - in[i - 31]));
  EXPECT_LT(residual, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Os, Factor,
                         ::testing::Combine(::testing::Values(2, 4, 32),
                                            ::testing::Values(CircuitSmoothing::none, CircuitSmoothing::pairMean)));

// The filters' dot product in partial sums: every term counts once, whatever the length's remainder by eight
// (the filters use 32, 64, 65, 128 and 129 taps).
TEST(Oversampler, DotProductCountsEveryTermOnce) {
  std::vector<double> a(130), b(130);
  for (std::size_t k = 0; k < a.size(); ++k) a[k] = 1.0 + double(k), b[k] = k % 3 == 0 ? 0.5 : -0.25;
  for (int n : {0, 1, 7, 8, 9, 16, 31, 32, 63, 64, 65, 127, 128, 129, 130}) {
    double plain = 0;
    for (int k = 0; k < n; ++k) plain += a[k] * b[k];
    EXPECT_NEAR(r318::dot(a.data(), b.data(), n), plain, 1e-12 * (1 + std::fabs(plain))) << n;
  }
  // The filters' lengths unrolled sum in the same order, to the bit.
  EXPECT_EQ(r318::dot<32>(a.data(), b.data()), r318::dot(a.data(), b.data(), 32));
  EXPECT_EQ(r318::dot<65>(a.data(), b.data()), r318::dot(a.data(), b.data(), 65));
  EXPECT_EQ(r318::dot<129>(a.data(), b.data()), r318::dot(a.data(), b.data(), 129));
}

TEST(Oversampler, FactorOneRunsTheCircuitOncePerSampleWithoutDelay) {
  r318::Oversampler o;
  o.design(0);  // below 1 counts as 1
  EXPECT_EQ(o.os, 1);
  EXPECT_EQ(o.firLength, 0);
  EXPECT_EQ(o.process(0.75, [](double v) { return 2 * v; }), 1.5);
}

TEST(Oversampler, ClearForgetsThePast) {
  r318::Oversampler o;
  o.design(2);
  for (int i = 0; i < 100; ++i) o.process(1.0, [](double v) { return v; });
  o.clear();
  for (int i = 0; i < 100; ++i) ASSERT_EQ(o.process(0.0, [](double v) { return v; }), 0.0);
}

}  // namespace
