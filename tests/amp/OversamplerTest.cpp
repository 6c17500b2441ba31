// Resampling filters: design, frequency response, and the exact 31-sample delay of the whole round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <numeric>
#include <vector>

#include "amp/Oversampler.h"

namespace {

constexpr double PI = std::numbers::pi;
double db(double x) { return 20 * std::log10(x); }

double firGain(r318::Oversampler const& o, double hostHz, double hostRate) {
    std::complex<double> sum = 0;
    double const nu = hostHz / (hostRate * o.os);
    for (int n = 0; n < o.firLength; ++n) sum += o.fir[n] * std::exp(std::complex<double>(0, -2 * PI * nu * n));
    return std::abs(sum);
}

class Factor : public ::testing::TestWithParam<int> {};

TEST_P(Factor, TapsSumToOneAndPhasesSplitThePrototype) {
    r318::Oversampler o;
    o.design(GetParam());
    int const L = 32 * GetParam() - 1;
    ASSERT_EQ(o.firLength, L);
    EXPECT_NEAR(std::accumulate(o.fir.begin(), o.fir.end(), 0.0), 1.0, 1e-14);
    for (int n = 0; n < L; ++n) EXPECT_NEAR(o.fir[n], o.fir[L - 1 - n], 1e-16);
    // Every tap lands in exactly one phase; the single missing one (index L) is zero.
    EXPECT_NEAR(std::accumulate(o.poly.begin(), o.poly.end(), 0.0), 1.0, 1e-14);
    EXPECT_EQ(o.poly[(GetParam() - 1) * 32 + 31], 0.0);
}

// Passband to 18 kHz at 48 kHz flat within 0.1 dB; everything from 30 kHz up (images of the passband, and
// what would alias into it) is attenuated by the Blackman stopband.
TEST_P(Factor, PassbandAndStopband) {
    r318::Oversampler o;
    o.design(GetParam());
    double passWorst = 0, stopWorst = -300;
    for (double f = 0; f <= 18000; f += 100) passWorst = std::max(passWorst, std::fabs(db(firGain(o, f, 48000))));
    for (double f = 30000; f <= 24000.0 * GetParam(); f += 50)
        stopWorst = std::max(stopWorst, db(firGain(o, f, 48000)));
    std::printf("os %d: passband within %.4f dB, stopband %.1f dB\n", GetParam(), passWorst, stopWorst);
    EXPECT_LT(passWorst, 0.1);
    EXPECT_LT(stopWorst, -74.0);
}

// With an identity in place of the circuit the round trip is a pure delay of 31 host samples for a signal
// inside the passband.
TEST_P(Factor, RoundTripDelaysBy31HostSamples) {
    r318::Oversampler o;
    o.design(GetParam());
    int const n = 4000;
    std::vector<double> in(n), out(n);
    for (int i = 0; i < n; ++i)
        in[i] = 0.5 * std::sin(2 * PI * 441 * i / 48000) + 0.3 * std::sin(2 * PI * 7919 * i / 48000 + 1) +
                0.1 * std::sin(2 * PI * 15013 * i / 48000);
    int calls = 0;
    for (int i = 0; i < n; ++i) out[i] = o.process(in[i], [&](double v) { ++calls; return v; });
    EXPECT_EQ(calls, n * GetParam());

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
    EXPECT_LT(residual, 2e-3);
}

INSTANTIATE_TEST_SUITE_P(Os, Factor, ::testing::Values(2, 4));

// The filters' dot product in partial sums: every term counts once, whatever the length's remainder by eight
// (the filters use 32, 63 and 127 taps).
TEST(Oversampler, DotProductCountsEveryTermOnce) {
    std::vector<double> a(130), b(130);
    for (std::size_t k = 0; k < a.size(); ++k) a[k] = 1.0 + double(k), b[k] = k % 3 == 0 ? 0.5 : -0.25;
    for (int n : {0, 1, 7, 8, 9, 16, 31, 32, 63, 127, 130}) {
        double plain = 0;
        for (int k = 0; k < n; ++k) plain += a[k] * b[k];
        EXPECT_NEAR(r318::dot(a.data(), b.data(), n), plain, 1e-12 * (1 + std::fabs(plain))) << n;
    }
    // The filters' lengths unrolled sum in the same order, to the bit.
    EXPECT_EQ(r318::dot<32>(a.data(), b.data()), r318::dot(a.data(), b.data(), 32));
    EXPECT_EQ(r318::dot<63>(a.data(), b.data()), r318::dot(a.data(), b.data(), 63));
    EXPECT_EQ(r318::dot<127>(a.data(), b.data()), r318::dot(a.data(), b.data(), 127));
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
