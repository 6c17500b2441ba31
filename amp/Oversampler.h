#pragma once
// Polyphase interpolation to os times the host rate and decimation back, each through its own weighted
// least-squares low-pass, flat to PASS_EDGE and rejecting from STOP_EDGE up. Both are linear phase, and their
// delays add up to exactly LATENCY host samples for every os > 1: the interpolator has 32·os − 1 taps (delay
// 16·os − 1 oversampled samples) and the decimator the rest of the budget, 32·os + 1 taps (delay 16·os), the
// decimated sample being taken after the last phase. When the circuit averages each sample with the one before
// where it is linear (first-order antiderivative antialiasing), that mean delays by half a sample and rolls off
// as cos(π·f/f_circuit); the decimator then has one tap less and the inverse of that roll-off in its passband,
// so that delay and response stay those of the plain circuit.
// Both delay lines are stored twice so that every dot product reads one contiguous window.
// design() allocates; process() does not.
#include <vector>

#include "amp/Dot.h"
#include "dk/CacheAligned.h"

namespace r318 {

// What the circuit does to a signal where it is linear, besides its own response.
enum class CircuitSmoothing { none, pairMean };

class Oversampler {
 public:
  static constexpr int TAPS_PER_PHASE = 32;
  static constexpr int LATENCY = 31;  // host samples, for os > 1
  // Edges of the passband and the stopband, in host rates: 20 and 28 kHz at 48 kHz. From the stopband edge
  // up, whatever passes folds into the audible band.
  static constexpr double PASS_EDGE = 20.0 / 48;
  static constexpr double STOP_EDGE = 28.0 / 48;

  int os = 1;
  int firLength = 0;  // decimator's length, 0 when os = 1
  // On cache lines, so that the dot products' vector loads of the taps never straddle two.
  using Taps = std::vector<double, dk::CacheAligned<double>>;
  Taps fir;      // decimation low-pass, unit gain at DC
  Taps poly;     // os × 32 interpolation taps, phase-major, summing to 1
  Taps history;  // last 32 host samples, twice
  Taps ring;     // last firLength oversampled outputs, twice
  int historyPos = 0;
  int ringPos = 0;

  // Designs the filters for factor os (below 1 counts as 1) and clears the delay lines.
  void design(int factor, CircuitSmoothing smoothing = CircuitSmoothing::none);
  void clear() noexcept;

  // The interpolator's taps in time order (32·os − 1 of them), gathered from the phases.
  Taps interpolationTaps() const;

  // One host sample: runs `run` (double → double) os times at the oversampled rate and returns the
  // decimated output. For os = 1 it is simply run(x).
  template <class Run>
  double process(double x, Run&& run) noexcept {
    if (os <= 1) return run(x);
    if (--historyPos < 0) historyPos = TAPS_PER_PHASE - 1;
    history[historyPos] = x;
    history[historyPos + TAPS_PER_PHASE] = x;
    double const* window = history.data() + historyPos;
    for (int p = 0; p < os; ++p) {
      // v = os · Σ poly[p][k] · x[n − k]
      double const v = dot<TAPS_PER_PHASE>(poly.data() + p * TAPS_PER_PHASE, window);
      double const w = run(os * v);
      if (--ringPos < 0) ringPos = firLength - 1;
      ring[ringPos] = w;
      ring[ringPos + firLength] = w;
    }
    return decimate();
  }

 private:
  // y = Σ h[k] · w[m − k]
  // The lengths of the factors the plug-in offers are unrolled.
  double decimate() const noexcept {
    double const* const recent = ring.data() + ringPos;
    switch (firLength) {
      case TAPS_PER_PHASE * 2:
        return dot<TAPS_PER_PHASE * 2>(fir.data(), recent);
      case TAPS_PER_PHASE * 2 + 1:
        return dot<TAPS_PER_PHASE * 2 + 1>(fir.data(), recent);
      case TAPS_PER_PHASE * 4:
        return dot<TAPS_PER_PHASE * 4>(fir.data(), recent);
      case TAPS_PER_PHASE * 4 + 1:
        return dot<TAPS_PER_PHASE * 4 + 1>(fir.data(), recent);
      default:
        return dot(fir.data(), recent, firLength);
    }
  }
};

}  // namespace r318
