#include "tools/r318/PluckedString.h"

#include <algorithm>
#include <cmath>

namespace r318cli {
namespace {

constexpr double PI = 3.14159265358979323846;

// Small reproducible noise source (xorshift32), uniform in [-1, 1).
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}
  double next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_ / 2147483648.0 - 1.0;
  }

 private:
  uint32_t state_;
};

struct StringVoice {
  std::vector<double> line;  // one period of the travelling wave
  double smoothing = 0;      // loss filter y = (1 - s)·x + s·x[-1]
  double allpass = 0;        // fractional-delay all-pass coefficient
  double sustainGain = 0;    // loop gain while the note is held
  double releaseGain = 0;    // loop gain after the hand has let go
};

double frequencyOf(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// Loop gain that makes the fundamental decay by 60 dB in t60 seconds, after the loss filter's own loss.
double loopGain(double f0, double rate, double smoothing, double t60) {
  double const w = 2.0 * PI * f0 / rate;
  double const filterGain = std::sqrt((1 - smoothing) * (1 - smoothing) + smoothing * smoothing +
                                      2 * smoothing * (1 - smoothing) * std::cos(w));
  return std::pow(10.0, -3.0 / (f0 * t60)) / filterGain;
}

StringVoice tunedVoice(const Pluck& pluck, int rate) {
  double const f0 = frequencyOf(pluck.midi);
  double const period = rate / f0;
  StringVoice v;
  v.smoothing = pluck.palmMute ? 0.5 : 0.22;
  // The loop delays by the ring length, the loss filter's s samples and the all-pass's d samples; d stays in
  // [0.1, 1.1), where the all-pass is well behaved.
  int const ringLength = std::max(2, static_cast<int>(std::floor(period - v.smoothing - 0.1)));
  double const d = period - v.smoothing - ringLength;
  v.allpass = (1.0 - d) / (1.0 + d);
  v.line.assign(static_cast<size_t>(ringLength), 0.0);
  // Open strings ring for seconds, higher notes shorter; a palm on the bridge stops them within 0.3 s.
  double const t60 = pluck.palmMute ? 0.3 : 3.5 * std::pow(82.4 / f0, 0.4);
  v.sustainGain = loopGain(f0, rate, v.smoothing, t60);
  v.releaseGain = loopGain(f0, rate, v.smoothing, 0.06);
  return v;
}

// The pick's noise burst: darker when played softly or muted, with the notch pattern of a pick 18 % of the
// string length from the bridge (a comb: e[k] = n[k] − n[k − M]).
void excite(StringVoice& v, const Pluck& pluck, uint32_t seed) {
  Noise noise(seed);
  size_t const n = v.line.size();
  std::vector<double> burst(n);
  double const darkness = std::clamp(0.15 + 0.5 * (1.0 - pluck.velocity) + (pluck.palmMute ? 0.3 : 0.0), 0.0, 0.95);
  double state = 0;
  for (double& b : burst) {
    state = darkness * state + (1.0 - darkness) * noise.next();
    b = state;
  }
  size_t const pick = std::max<size_t>(1, static_cast<size_t>(std::lround(0.18 * n)));
  double mean = 0;
  for (size_t k = 0; k < n; ++k) {
    v.line[k] = burst[k] - (k >= pick ? burst[k - pick] : 0.0);
    mean += v.line[k];
  }
  mean /= n;
  for (double& x : v.line) x = (x - mean) * pluck.velocity;
}

}  // namespace

void addPluck(const Pluck& pluck, int rate, uint32_t seed, std::vector<float>& out) {
  StringVoice v = tunedVoice(pluck, rate);
  excite(v, pluck, seed);
  auto const first = static_cast<int64_t>(std::llround(pluck.start * rate));
  auto const release = first + static_cast<int64_t>(std::llround(pluck.length * rate));
  auto const last = std::min<int64_t>(static_cast<int64_t>(out.size()), release + rate / 2);
  size_t const n = v.line.size();
  size_t index = 0;
  double previous = 0, allpassIn = 0, allpassOut = 0;
  for (int64_t t = first; t < last; ++t) {
    double const x = v.line[index];
    if (t >= 0) out[static_cast<size_t>(t)] += static_cast<float>(x);
    double const smoothed = (1.0 - v.smoothing) * x + v.smoothing * previous;
    previous = x;
    // Fractional delay, first-order all-pass: y = C·x + x[-1] − C·y[-1].
    double const delayed = v.allpass * smoothed + allpassIn - v.allpass * allpassOut;
    allpassIn = smoothed;
    allpassOut = delayed;
    v.line[index] = (t < release ? v.sustainGain : v.releaseGain) * delayed;
    index = index + 1 == n ? 0 : index + 1;
  }
}

void applyPickup(std::vector<float>& signal, int rate) {
  // Resonant low-pass, the usual bilinear biquad design, at 3.5 kHz with Q 1.4.
  double const w = 2.0 * PI * std::min(3500.0, 0.45 * rate) / rate;
  double const alpha = std::sin(w) / (2.0 * 1.4);
  double const a0 = 1.0 + alpha;
  double const b0 = (1.0 - std::cos(w)) / 2.0 / a0, b1 = (1.0 - std::cos(w)) / a0, b2 = b0;
  double const a1 = -2.0 * std::cos(w) / a0, a2 = (1.0 - alpha) / a0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double dcIn = 0, dcOut = 0;
  for (float& s : signal) {
    // DC blocker: y = x − x[-1] + 0.995·y[-1].
    double const blocked = s - dcIn + 0.995 * dcOut;
    dcIn = s;
    dcOut = blocked;
    double const y = b0 * blocked + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = blocked;
    y2 = y1;
    y1 = y;
    s = static_cast<float>(y);
  }
}

}  // namespace r318cli
