#include "amp/Oversampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace r318 {
namespace {

constexpr double PI = std::numbers::pi;

// Kaiser's estimate of the stopband attenuation (dB) that L taps reach across a transition of width dw (rad per
// sample), and his β for it.
double kaiserAttenuation(int L, double dw) { return 2.285 * (L - 1) * dw + 7.95; }
double kaiserBeta(double a) { return a > 50 ? 0.1102 * (a - 8.7) : 0.5842 * std::pow(a - 21, 0.4) + 0.07886 * (a - 21); }

// The ideal response's impulse response at time t (samples from the centre): gain D(w) for w < wc, zero above,
// with D = 1 / cos(w/2) for a pair-mean circuit. (1/π)·∫₀^wc D(w)·cos(w·t) dw, by Simpson's rule for the latter.
double ideal(double t, double wc, CircuitSmoothing smoothing) {
    if (smoothing == CircuitSmoothing::none) return t == 0 ? wc / PI : std::sin(wc * t) / (PI * t);
    int const intervals = 2048;
    double const h = wc / intervals;
    double sum = 0;
    for (int i = 0; i <= intervals; ++i) {
        double const w = i * h;
        double const weight = i == 0 || i == intervals ? 1 : i % 2 ? 4 : 2;
        sum += weight * std::cos(w * t) / std::cos(w / 2);
    }
    return sum * h / 3 / PI;
}

// L taps of the ideal response centred at (L − 1)/2, Kaiser-windowed for the attenuation the length allows
// across the transition band, and scaled to unit gain at DC.
std::vector<double> lowPass(int L, int os, CircuitSmoothing smoothing) {
    double const wc = PI / os;
    double const dw = 2 * PI * (Oversampler::STOP_EDGE - Oversampler::PASS_EDGE) / os;
    double const beta = kaiserBeta(kaiserAttenuation(L, dw));
    double const c = (L - 1) / 2.0;
    std::vector<double> h(L);
    double sum = 0;
    for (int n = 0; n < L; ++n) {
        double const r = (n - c) / c;
        h[n] = ideal(n - c, wc, smoothing) * std::cyl_bessel_i(0.0, beta * std::sqrt(1 - r * r)) /
               std::cyl_bessel_i(0.0, beta);
        sum += h[n];
    }
    for (double& x : h) x /= sum;
    return h;
}

}  // namespace

void Oversampler::design(int factor, CircuitSmoothing smoothing) {
    os = std::max(1, factor);
    if (os == 1) {
        firLength = 0;
        fir.clear();
        poly.clear();
        history.clear();
        ring.clear();
        historyPos = ringPos = 0;
        return;
    }
    // Delays in oversampled samples: (Li − 1)/2 + (Ld − 1)/2 + smoothing's ½ = 31·os + (os − 1).
    int const interpolationLength = TAPS_PER_PHASE * os - 1;
    firLength = TAPS_PER_PHASE * os + (smoothing == CircuitSmoothing::pairMean ? 0 : 1);
    std::vector<double> const decimation = lowPass(firLength, os, smoothing);
    fir.assign(decimation.begin(), decimation.end());

    std::vector<double> const interpolation = lowPass(interpolationLength, os, CircuitSmoothing::none);
    poly.assign(static_cast<size_t>(os) * TAPS_PER_PHASE, 0.0);
    for (int p = 0; p < os; ++p)
        for (int k = 0; k < TAPS_PER_PHASE; ++k) {
            int const n = p + k * os;
            if (n < interpolationLength) poly[p * TAPS_PER_PHASE + k] = interpolation[n];
        }
    history.assign(2 * TAPS_PER_PHASE, 0.0);
    ring.assign(2 * static_cast<size_t>(firLength), 0.0);
    historyPos = ringPos = 0;
}

Oversampler::Taps Oversampler::interpolationTaps() const {
    Taps taps;
    if (os <= 1) return taps;
    taps.assign(static_cast<size_t>(TAPS_PER_PHASE * os - 1), 0.0);
    for (size_t n = 0; n < taps.size(); ++n) taps[n] = poly[(n % os) * TAPS_PER_PHASE + n / os];
    return taps;
}

void Oversampler::clear() noexcept {
    std::fill(history.begin(), history.end(), 0.0);
    std::fill(ring.begin(), ring.end(), 0.0);
    historyPos = ringPos = 0;
}

}  // namespace r318
