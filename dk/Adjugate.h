#pragma once
// x <- A^-1 x for a system of M <= 3 unknowns from the adjugate (Cramer's rule): one division and no pivot
// search, so no branch on the data and a short chain. A is M x M, row-major. False when the determinant's
// magnitude is below PIVOT_MIN.
#include "dk/Dense.h"

#include <cmath>

namespace dk {

template <int M>
[[gnu::always_inline]] inline bool adjugate(double const* A, double* x) noexcept {
  static_assert(M >= 1 && M <= 3);
  if constexpr (M == 1) {
    if (std::fabs(A[0]) < PIVOT_MIN) return false;
    x[0] /= A[0];
  } else if constexpr (M == 2) {
    double const det = A[0] * A[3] - A[1] * A[2];
    if (std::fabs(det) < PIVOT_MIN) return false;
    double const r = 1.0 / det;
    double const x0 = (A[3] * x[0] - A[1] * x[1]) * r;
    x[1] = (A[0] * x[1] - A[2] * x[0]) * r;
    x[0] = x0;
  } else {
    // Cofactors c_ij of A; (A^-1)_ij = c_ji / det.
    double const c00 = A[4] * A[8] - A[5] * A[7], c01 = A[5] * A[6] - A[3] * A[8], c02 = A[3] * A[7] - A[4] * A[6];
    double const det = A[0] * c00 + A[1] * c01 + A[2] * c02;
    if (std::fabs(det) < PIVOT_MIN) return false;
    double const c10 = A[2] * A[7] - A[1] * A[8], c11 = A[0] * A[8] - A[2] * A[6], c12 = A[1] * A[6] - A[0] * A[7];
    double const c20 = A[1] * A[5] - A[2] * A[4], c21 = A[2] * A[3] - A[0] * A[5], c22 = A[0] * A[4] - A[1] * A[3];
    double const r = 1.0 / det;
    double const b0 = x[0], b1 = x[1], b2 = x[2];
    x[0] = (c00 * b0 + c10 * b1 + c20 * b2) * r;
    x[1] = (c01 * b0 + c11 * b1 + c21 * b2) * r;
    x[2] = (c02 * b0 + c12 * b1 + c22 * b2) * r;
  }
  return true;
}

}  // namespace dk
