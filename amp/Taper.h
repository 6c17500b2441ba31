#pragma once
// Potentiometer laws: the fraction of the track between wiper and bottom for a knob position 0..1.
#include <cmath>
#include <cstdint>

namespace r318 {

// b = ((1 - m) / m)^2 for the fraction m at mid-rotation: m = 0.15 gives this base, m = 0.1 gives 81.
inline constexpr double TAPER_BASE_LOG15 = 32.111111111111114;

// T(x) = (b^x - 1) / (b - 1), or x for the linear law; exactly 0 and 1 at the ends.
inline double potTaper(double x, std::int32_t law) noexcept {
  if (!(x > 0)) return 0.0;  // NaN too: a broken control value gives the 1-ohm end, not a NaN resistor
  if (x >= 1) return 1.0;
  if (law == 2) return x;
  if (law == 1) return (std::pow(81.0, x) - 1.0) / 80.0;
  return (std::pow(TAPER_BASE_LOG15, x) - 1.0) / (TAPER_BASE_LOG15 - 1.0);
}

}  // namespace r318
