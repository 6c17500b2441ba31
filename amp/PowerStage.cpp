#include "amp/PowerStage.h"

#include <cmath>
#include <numbers>

#include "amp/Bilinear.h"

namespace r318 {

PowerStageValues powerStageValues(Parts const& p) {
  return {p[131], p[132], p[133], p[134], p[135], p[136], p[137], p[138], p[139]};
}

void PowerStage::design(double fs, PowerStageValues const& v, bool antialiased_) {
  // Non-inverting stage with a frequency-dependent feedback leg: H(s) = (b0 + b1·s)/(1 + a1·s), gain A
  // above 1/(2π·C·Rb).
  double const m = v.gain / (1 + v.rf * (v.ra + v.rb) / (v.ra * v.rb));
  double const num[2] = {(v.ra + v.rf) * m / v.ra, (v.rf * (v.ra + v.rb) + v.ra * v.rb) * m * v.c / v.ra};
  double const den[2] = {1, v.c * v.rb};
  powerFilter = bilinearSection(num, den, 1, fs);

  // tau·s/(1 + tau·s) through the bilinear transform, written out.
  double const u = 2 * fs * v.capacitor * v.load;
  outputFilter = IirSection{};
  outputFilter.order = 1;
  outputFilter.b[0] = u / (1 + u);
  outputFilter.b[1] = -u / (1 + u);
  outputFilter.a[1] = (1 - u) / (1 + u);

  clipLimit = v.clipLimit;
  clipStart = v.clipStart;
  antialiased = antialiased_;
  previous = previousIntegral = 0;
}

void PowerStage::clear() noexcept {
  powerFilter.clear();
  outputFilter.clear();
  previous = previousIntegral = 0;
}

// ADAA-1: (F(y) − F(y₋₁)) / (y − y₋₁), F = softClipIntegral. Inside the knee at both ends that is exactly the
// two-point mean. Inputs so close that the quotient would lose more to cancellation (F is hundreds of V², the
// step under a micro-volt) than the midpoint errs take the clip at the midpoint.
double PowerStage::output(double y, bool clip) noexcept {
  if (!antialiased) return clip ? softClip(y) : y;
  constexpr double CLOSE = 1e-6;  // V
  double const last = previous, lastIntegral = previousIntegral;
  double const integral = softClipIntegral(y);  // kept for the next step: one exp and one log1p a sample
  previous = y;
  previousIntegral = integral;
  double const mean = 0.5 * (y + last);
  if (!clip || (std::fabs(y) <= clipStart && std::fabs(last) <= clipStart)) return mean;
  double const step = y - last;
  if (std::fabs(step) < CLOSE) return softClip(mean);
  return (integral - lastIntegral) / step;
}

double PowerStage::softClip(double y) const noexcept {
  double const mag = std::fabs(y);
  if (mag <= clipStart) return y;
  double const knee = clipLimit - clipStart;
  double const bent = knee > 0 ? clipStart + knee * std::tanh((mag - clipStart) / knee) : clipStart;
  return std::copysign(bent, y);
}

double PowerStage::softClipIntegral(double y) const noexcept {
  double const mag = std::fabs(y);
  if (mag <= clipStart) return 0.5 * y * y;
  double const knee = clipLimit - clipStart;
  double const beyond = mag - clipStart;
  double const linear = clipStart * (0.5 * clipStart + beyond);
  if (knee <= 0) return linear;
  // ln cosh z = z + ln(1 + e^(−2z)) − ln 2, for z ≥ 0 without overflow.
  double const z = beyond / knee;
  return linear + knee * knee * (z + std::log1p(std::exp(-2 * z)) - std::numbers::ln2);
}

}  // namespace r318
