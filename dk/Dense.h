#pragma once
// Dense kernels with partial pivoting. Every one rejects a pivot whose magnitude is below PIVOT_MIN instead of
// dividing by it; the matrix contents are then undefined. None checks for NaN or infinity: they propagate.
#include "dk/Mat.h"

#include <cstdint>

namespace dk {

inline constexpr double PIVOT_MIN = 1e-300;

// Gauss-Jordan inverse in place; m is n x n with n = rows. An empty matrix inverts to itself.
// Allocates (its identity); compile time only.
bool invert(Mat& m);
// The same elimination into I (n x n, sized by the caller), which receives M^-1; m is destroyed. Allocates nothing.
bool invertInto(Mat& m, Mat& I) noexcept;

// P * A = L * U in place (row-major, stride n), interchanges recorded in piv as LAPACK's getrf does.
bool luAny(int n, double* a, std::int32_t* piv) noexcept;

// b <- A^-1 * b from the factors of luAny.
void lusAny(int n, double const* lu, std::int32_t const* piv, double* b) noexcept;

// x <- A^-1 * x by Gaussian elimination on the augmented system; A (m x m, row-major) is destroyed.
bool gaussSolve(int m, double* A, double* x) noexcept;
// The same elimination, with the back substitution multiplying by the pivots' reciprocals instead of dividing:
// half the divisions, results within rounding of gaussSolve's.
bool gaussSolveReciprocal(int m, double* A, double* x) noexcept;

// x <- A^-1 * x for m <= 3 from the adjugate: one division and no pivot search, so no branch on the data; a
// Newton step needs no more accuracy than that, as the next iteration corrects it. Rejects a determinant below
// PIVOT_MIN in magnitude. Larger m go to gaussSolveReciprocal, which destroys A (m x m, row-major).
bool adjugateSolve(int m, double* A, double* x) noexcept;

// The general loops, without size specialisation. Same arithmetic as the functions above, bit for bit;
// exposed so that the specialised code can be checked against them.
bool luGeneral(int n, double* a, std::int32_t* piv) noexcept;
void lusGeneral(int n, double const* lu, std::int32_t const* piv, double* b) noexcept;
bool gaussGeneral(int m, double* A, double* x) noexcept;

}  // namespace dk
