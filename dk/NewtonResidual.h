#pragma once
// The Newton residual both engines' stage solves judge convergence and divergence by.
#include <cmath>
#include <cstdint>

namespace dk {

constexpr double NEWTON_DIVERGED = 1e30;  // a residual at or above this (or NaN) counts as divergence

// Largest |v[P[j]] - pred[P[j]]|, written to resid; NaN if any entry is NaN.
inline double newtonResidual(int m, std::int32_t const* P, double const* v, double const* pred,
                             double* resid) noexcept {
  double e = 0.0;
  bool nan = false;
  for (int j = 0; j < m; ++j) {
    double const r = v[P[j]] - pred[P[j]];
    resid[j] = r;
    double const a = std::fabs(r);
    nan |= a != a;
    e = a > e ? a : e;
  }
  return nan ? std::nan("") : e;
}

}  // namespace dk
