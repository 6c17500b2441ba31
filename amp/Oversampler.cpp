#include "amp/Oversampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace r318 {
namespace {

constexpr double PI = std::numbers::pi;

// Weight of the stopband's squared error against the passband's: about 0.012 dB of passband ripple for 95 to
// 100 dB of rejection with the lengths the latency leaves.
constexpr double STOP_WEIGHT = 1e4;

// ∫ cos(a·w) dw from lo to hi.
double cosIntegral(double a, double lo, double hi) {
  return a == 0 ? hi - lo : (std::sin(a * hi) - std::sin(a * lo)) / a;
}

// Solves q·x = b in place for a symmetric positive definite q (n × n, row-major), by Cholesky.
void solveCholesky(std::vector<double>& q, std::vector<double>& b, int n) {
  for (int j = 0; j < n; ++j) {
    double d = q[j * n + j];
    for (int k = 0; k < j; ++k) d -= q[j * n + k] * q[j * n + k];
    d = std::sqrt(d);
    q[j * n + j] = d;
    for (int i = j + 1; i < n; ++i) {
      double s = q[i * n + j];
      for (int k = 0; k < j; ++k) s -= q[i * n + k] * q[j * n + k];
      q[i * n + j] = s / d;
    }
  }
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < i; ++k) b[i] -= q[i * n + k] * b[k];
    b[i] /= q[i * n + i];
  }
  for (int i = n - 1; i >= 0; --i) {
    for (int k = i + 1; k < n; ++k) b[i] -= q[k * n + i] * b[k];
    b[i] /= q[i * n + i];
  }
}

// Weighted least-squares linear-phase low-pass of L taps, at os times the host rate: S·A ≈ 1 up to the
// passband edge, A ≈ 0 (STOP_WEIGHT) from the stopband edge to Nyquist, nothing asked in between. A is the
// zero-phase response Σ a_m·2cos(t_m·w), t_m = m for odd L (a₀ counted once) and m + ½ for even L; S is the
// circuit's pair mean cos(w/2), or 1. The integrals of the normal equations are closed-form sums of sines.
std::vector<double> lowPass(int L, int os, CircuitSmoothing smoothing) {
  bool const pairMean = smoothing == CircuitSmoothing::pairMean;
  double const wp = 2 * PI * Oversampler::PASS_EDGE / os;
  double const ws = 2 * PI * Oversampler::STOP_EDGE / os;
  int const m = (L + 1) / 2;
  auto t = [&](int i) { return i + (L % 2 ? 0.0 : 0.5); };
  auto scale = [&](int i) { return L % 2 && i == 0 ? 1.0 : 2.0; };
  // ∫ S²·cos(a·w) over the passband, with S² = (1 + cos w)/2.
  auto pass = [&](double a) {
    if (!pairMean) return cosIntegral(a, 0, wp);
    return 0.5 * cosIntegral(a, 0, wp) + 0.25 * (cosIntegral(a + 1, 0, wp) + cosIntegral(a - 1, 0, wp));
  };
  std::vector<double> q(static_cast<size_t>(m) * m), b(m);
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < m; ++j) {
      // φi·φj = (scale_i·scale_j / 2)·(cos((ti − tj)·w) + cos((ti + tj)·w))
      double const d = t(i) - t(j), sum = t(i) + t(j);
      q[i * m + j] = scale(i) * scale(j) / 2 *
                     (pass(d) + pass(sum) + STOP_WEIGHT * (cosIntegral(d, ws, PI) + cosIntegral(sum, ws, PI)));
    }
    // ∫ S·φi over the passband, with cos(w/2)·cos(t·w) = (cos((t + ½)·w) + cos((t − ½)·w))/2.
    b[i] = scale(i) * (pairMean ? 0.5 * (cosIntegral(t(i) + 0.5, 0, wp) + cosIntegral(t(i) - 0.5, 0, wp))
                                : cosIntegral(t(i), 0, wp));
  }
  solveCholesky(q, b, m);
  std::vector<double> h(L);
  double const c = (L - 1) / 2.0;
  for (int i = 0; i < m; ++i) h[std::lround(c + t(i))] = h[std::lround(c - t(i))] = b[i];
  double sum = 0;
  for (double x : h) sum += x;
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
