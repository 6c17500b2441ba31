// The values of the resistors that the knobs set, for the builder and for the glides that move them in place.
#include <algorithm>
#include <cmath>

#include "amp/CircuitBuilder.h"

namespace r318 {

namespace {

constexpr double TWO_PI = 6.283185307179586;

double clamp01(double x) noexcept { return x > 0 ? std::min(x, 1.0) : 0.0; }

// A pot of `ohms` with the wiper at fraction t from the bottom: its upper and its lower leg.
void pot(double* legs, double ohms, double t) noexcept {
  legs[0] = std::max(POT_LEG_MIN, ohms * (1 - t));
  legs[1] = std::max(POT_LEG_MIN, ohms * t);
}

double variable(double ohms, double t) noexcept { return std::max(POT_LEG_MIN, ohms * t); }

void toneStack(double* r, Parts const& p, std::int32_t taper, double treble, double middle, double bass) noexcept {
  pot(r, p[15], potTaper(treble, taper));
  r[2] = variable(p[16], potTaper(bass, taper));
  r[3] = variable(p[17], potTaper(middle, taper));
}

}  // namespace

double eqCentre(double x) noexcept {
  static constexpr double K[5] = {0, 0.28, 0.5, 0.72, 1};
  static constexpr double F[5] = {100, 200, 500, 1000, 5000};
  x = clamp01(x);
  int seg = 0;
  while (seg < 3 && x > K[seg + 1]) ++seg;  // a breakpoint belongs to the segment below it
  return F[seg] * std::pow(F[seg + 1] / F[seg], (x - K[seg]) / (K[seg + 1] - K[seg]));
}

void knobResistances(Parts const& p, Setting const& s, double* r) noexcept {
  std::int32_t const taper = s.taper;
  toneStack(r + KR_TREBLE_A_TOP, p, taper, s.trebleA, s.middleA, s.bassA);
  pot(r + KR_VOLUME_A_TOP, p[28], potTaper(s.volumeA, taper));
  toneStack(r + KR_TREBLE_B_TOP, p, taper, s.trebleB, s.middleB, s.bassB);
  pot(r + KR_GAIN_B_TOP, p[28], potTaper(s.gainB, taper));
  pot(r + KR_MASTER_B_TOP, p[51], potTaper(s.masterB, taper));
  // Level pot (linear): at 0.5 the band reaches both summing nodes equally and cancels.
  double const L = clamp01(s.eqLevel);
  r[KR_EQ_LEVEL_LOW] = std::max(POT_LEG_MIN, L * p[79]);
  r[KR_EQ_LEVEL_HIGH] = std::max(POT_LEG_MIN, (1 - L) * p[79]);
  // The band's integrators: centre 1 / (2π · Rf · sqrt(C1 · C2)).
  double const R = 1 / (TWO_PI * eqCentre(s.eqFreq) * std::sqrt(p[86] * p[87])) - p[84];
  r[KR_EQ_FREQ_FIRST] = r[KR_EQ_FREQ_SECOND] = p[84] + std::clamp(R, 0.0, p[85]);
  // Turning the Q knob up moves the wiper towards the bottom and narrows the band.
  pot(r + KR_EQ_Q_TOP, p[81], 1 - potTaper(s.eqQ, taper));
  pot(r + KR_REVERB_TOP, p[75], clamp01(s.reverb));
}

}  // namespace r318
