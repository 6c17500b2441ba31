#include "amp/Oversampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace r318 {

void Oversampler::design(int factor) {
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
    double const pi = std::numbers::pi;
    int const L = TAPS_PER_PHASE * os - 1;
    firLength = L;
    fir.assign(L, 0.0);
    double const c = (L - 1) / 2.0;
    double const fc = 0.458 / os;  // cycles per oversampled sample
    double sum = 0;
    for (int n = 0; n < L; ++n) {
        double const w = 0.42 - 0.5 * std::cos(2 * pi * n / (L - 1)) + 0.08 * std::cos(4 * pi * n / (L - 1));
        double const t = n - c;
        fir[n] = t == 0 ? w * 2 * fc : w * std::sin(2 * pi * fc * t) / (pi * t);
        sum += fir[n];
    }
    for (double& h : fir) h /= sum;

    poly.assign(static_cast<size_t>(os) * TAPS_PER_PHASE, 0.0);
    for (int p = 0; p < os; ++p)
        for (int k = 0; k < TAPS_PER_PHASE; ++k) {
            int const n = p + k * os;
            if (n < L) poly[p * TAPS_PER_PHASE + k] = fir[n];
        }
    history.assign(2 * TAPS_PER_PHASE, 0.0);
    ring.assign(2 * static_cast<size_t>(L), 0.0);
    historyPos = ringPos = 0;
}

void Oversampler::clear() noexcept {
    std::fill(history.begin(), history.end(), 0.0);
    std::fill(ring.begin(), ring.end(), 0.0);
    historyPos = ringPos = 0;
}

}  // namespace r318
