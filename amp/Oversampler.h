#pragma once
// Polyphase interpolation to os times the host rate and decimation back, both with the same windowed-sinc
// low-pass of L = 32·os − 1 taps. Each filter delays by (L − 1)/2 oversampled samples; the decimated sample is
// taken after phase os − 2, which makes the total delay exactly 31 host samples for every os > 1.
// Both delay lines are stored twice so that every dot product reads one contiguous window.
// design() allocates; process() does not.
#include <vector>

#include "amp/Dot.h"
#include "dk/CacheAligned.h"

namespace r318 {

class Oversampler {
public:
    static constexpr int TAPS_PER_PHASE = 32;
    static constexpr int LATENCY = 31;  // host samples, for os > 1

    int os = 1;
    int firLength = 0;             // L, 0 when os = 1
    // On cache lines, so that the dot products' vector loads of the taps never straddle two.
    using Taps = std::vector<double, dk::CacheAligned<double>>;
    Taps fir;                      // L-tap prototype low-pass, unit gain at DC
    Taps poly;                     // os × 32 interpolation taps, phase-major
    Taps history;                  // last 32 host samples, twice
    Taps ring;                     // last L oversampled outputs, twice
    int historyPos = 0;
    int ringPos = 0;

    // Designs the filters for factor os (below 1 counts as 1) and clears the delay lines.
    void design(int factor);
    void clear() noexcept;

    // One host sample: runs `run` (double → double) os times at the oversampled rate and returns the
    // decimated output. For os = 1 it is simply run(x).
    template <class Run>
    double process(double x, Run&& run) noexcept {
        if (os <= 1) return run(x);
        if (--historyPos < 0) historyPos = TAPS_PER_PHASE - 1;
        history[historyPos] = x;
        history[historyPos + TAPS_PER_PHASE] = x;
        double const* window = history.data() + historyPos;
        double y = 0;
        for (int p = 0; p < os; ++p) {
            // v = os · Σ poly[p][k] · x[n − k]
            double const v = dot<TAPS_PER_PHASE>(poly.data() + p * TAPS_PER_PHASE, window);
            double const w = run(os * v);
            if (--ringPos < 0) ringPos = firLength - 1;
            ring[ringPos] = w;
            ring[ringPos + firLength] = w;
            if (p == os - 2) y = decimate();
        }
        return y;
    }

private:
    // y = Σ h[k] · w[m − k]
    // The factors the plug-in offers have their lengths unrolled.
    double decimate() const noexcept {
        double const* const recent = ring.data() + ringPos;
        if (os == 2) return dot<TAPS_PER_PHASE * 2 - 1>(fir.data(), recent);
        if (os == 4) return dot<TAPS_PER_PHASE * 4 - 1>(fir.data(), recent);
        return dot(fir.data(), recent, firLength);
    }
};

}  // namespace r318
