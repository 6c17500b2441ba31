#pragma once
// tanh from one exponential, for the fast engine's tank: about two thirds of the library tanh's instructions,
// within 1e-12 relative everywhere (worst just above the series' range, where the subtraction cancels).
#include <cmath>

namespace r318 {

inline double fastTanh(double x) noexcept {
  double const a = std::fabs(x);
  if (a < 0x1p-10) {  // the series to x^5; its next term is below 1e-19 relative here
    double const x2 = x * x;
    return x + x * x2 * (-1.0 / 3 + x2 * (2.0 / 15));
  }
  // e^(2a) overflows to infinity for large a, giving exactly ±1; NaN stays NaN.
  return std::copysign(1 - 2 / (std::exp(2 * a) + 1), x);
}

}  // namespace r318
