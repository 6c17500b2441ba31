// Dense kernels. The size-specialised variants instantiate the same template bodies as the general loops
// with the size known at compile time, so they perform the same operations in the same order.
#include "dk/Dense.h"

#include "dk/Adjugate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace dk {
namespace {

// Row p >= k with the largest |a[p][k]|; strict comparison, so ties keep the upper row.
inline int pivotRow(int n, double const* a, int k) noexcept {
  int p = k;
  double best = std::fabs(a[k * n + k]);
  for (int r = k + 1; r < n; ++r) {
    double const m = std::fabs(a[r * n + k]);
    if (m > best) {
      best = m;
      p = r;
    }
  }
  return p;
}

inline bool tooSmall(double const* a, int n, int p, int k) noexcept { return std::fabs(a[p * n + k]) < PIVOT_MIN; }

inline void swapRows(double* a, int n, int r1, int r2, int from) noexcept {
  for (int j = from; j < n; ++j) std::swap(a[r1 * n + j], a[r2 * n + j]);
}

// N > 0: compile-time size; N == 0: size given at run time.
// P A = L U: a[i][k] <- l = a[i][k] / a[k][k] (by the pivot's reciprocal), a[i][j] -= l a[k][j] for j > k.
template <int N>
bool luImpl(int nRun, double* a, std::int32_t* piv) noexcept {
  int const n = N > 0 ? N : nRun;
  for (int k = 0; k < n; ++k) {
    int const p = pivotRow(n, a, k);
    if (tooSmall(a, n, p, k)) return false;
    piv[k] = p;
    if (p != k) swapRows(a, n, k, p, 0);
    double const inv = 1.0 / a[k * n + k];
    for (int i = k + 1; i < n; ++i) {
      double const l = a[i * n + k] * inv;
      a[i * n + k] = l;
      if (l != 0.0)
        for (int j = k + 1; j < n; ++j) a[i * n + j] -= l * a[k * n + j];
    }
  }
  return true;
}

// b <- P b, then L y = b (unit lower), then U x = y.
template <int N>
void lusImpl(int nRun, double const* lu, std::int32_t const* piv, double* b) noexcept {
  int const n = N > 0 ? N : nRun;
  for (int k = 0; k < n; ++k)
    if (piv[k] != k) std::swap(b[k], b[piv[k]]);
  for (int k = 0; k < n - 1; ++k)
    for (int i = k + 1; i < n; ++i) b[i] -= lu[i * n + k] * b[k];
  for (int i = n - 1; i >= 0; --i) {
    double s = b[i];
    for (int j = i + 1; j < n; ++j) s -= lu[i * n + j] * b[j];
    b[i] = s / lu[i * n + i];
  }
}

// [A | x] reduced to [U | y] with row interchanges, then x_i = (y_i - sum_{j>i} U_ij x_j) / U_ii; with Reciprocal,
// the elimination's reciprocal of U_ii (kept in its place) multiplies instead: half the divisions.
template <int N, bool Reciprocal = false>
bool gaussImpl(int mRun, double* A, double* x) noexcept {
  int const m = N > 0 ? N : mRun;
  for (int k = 0; k < m; ++k) {
    int const p = pivotRow(m, A, k);
    if (tooSmall(A, m, p, k)) return false;
    if (p != k) {
      swapRows(A, m, k, p, k);
      std::swap(x[k], x[p]);
    }
    double const inv = 1.0 / A[k * m + k];
    if constexpr (Reciprocal) A[k * m + k] = inv;
    for (int i = k + 1; i < m; ++i) {
      double const l = A[i * m + k] * inv;
      if (l != 0.0) {
        for (int j = k + 1; j < m; ++j) A[i * m + j] -= l * A[k * m + j];
        x[i] -= l * x[k];
      }
    }
  }
  for (int i = m - 1; i >= 0; --i) {
    double s = x[i];
    for (int j = i + 1; j < m; ++j) s -= A[i * m + j] * x[j];
    if constexpr (Reciprocal)
      x[i] = s * A[i * m + i];
    else
      x[i] = s / A[i * m + i];
  }
  return true;
}

// Dispatch tables over the specialised sizes 1 .. MAX (index 0 unused).
template <template <int> class F, int... I>
constexpr auto table(std::integer_sequence<int, I...>) {
  return std::array{F<I>::fn...};
}

template <int N>
struct LuFn {
  static constexpr auto fn = &luImpl<N>;
};
template <int N>
struct LusFn {
  static constexpr auto fn = &lusImpl<N>;
};
template <int N>
struct GaussFn {
  static constexpr auto fn = &gaussImpl<N>;
};
template <int N>
struct GaussReciprocalFn {
  static constexpr auto fn = &gaussImpl<N, true>;
};

constexpr int LU_SPECIAL = 32;
constexpr int GAUSS_SPECIAL = 16;
constexpr auto LU_TABLE = table<LuFn>(std::make_integer_sequence<int, LU_SPECIAL + 1>{});
constexpr auto LUS_TABLE = table<LusFn>(std::make_integer_sequence<int, LU_SPECIAL + 1>{});
constexpr auto GAUSS_TABLE = table<GaussFn>(std::make_integer_sequence<int, GAUSS_SPECIAL + 1>{});
constexpr auto GAUSS_RECIPROCAL_TABLE = table<GaussReciprocalFn>(std::make_integer_sequence<int, GAUSS_SPECIAL + 1>{});

}  // namespace

// Gauss-Jordan: [M | I] -> [I | M^-1], pivot row scaled by 1 / pivot, every other row cleared.
bool invertInto(Mat& m, Mat& I) noexcept {
  int const n = m.rows;
  int const s = m.cols;
  std::fill(I.data.begin(), I.data.end(), 0.0);
  for (int k = 0; k < n; ++k) I(k, k) = 1.0;
  double* a = m.data.data();
  for (int k = 0; k < n; ++k) {
    int p = k;
    double best = std::fabs(a[k * s + k]);
    for (int r = k + 1; r < n; ++r)
      if (std::fabs(a[r * s + k]) > best) {
        best = std::fabs(a[r * s + k]);
        p = r;
      }
    if (best < PIVOT_MIN) return false;
    if (p != k)
      for (int j = 0; j < n; ++j) {
        std::swap(a[k * s + j], a[p * s + j]);
        std::swap(I(k, j), I(p, j));
      }
    double const r = 1.0 / a[k * s + k];
    for (int j = 0; j < n; ++j) {
      a[k * s + j] *= r;
      I(k, j) *= r;
    }
    for (int l = 0; l < n; ++l) {
      double const f = a[l * s + k];
      if (l == k || f == 0.0) continue;
      for (int j = 0; j < n; ++j) {
        a[l * s + j] -= f * a[k * s + j];
        I(l, j) -= f * I(k, j);
      }
    }
  }
  return true;
}

bool invert(Mat& m) {
  int const n = m.rows;
  if (n < 1) {
    m = Mat(0, 0);
    return true;
  }
  Mat I(n, n);
  if (!invertInto(m, I)) return false;
  m = std::move(I);
  return true;
}

bool luGeneral(int n, double* a, std::int32_t* piv) noexcept { return n <= 0 || luImpl<0>(n, a, piv); }
void lusGeneral(int n, double const* lu, std::int32_t const* piv, double* b) noexcept { lusImpl<0>(n, lu, piv, b); }
bool gaussGeneral(int m, double* A, double* x) noexcept { return m <= 0 || gaussImpl<0>(m, A, x); }

bool adjugateSolve(int m, double* A, double* x) noexcept {
  switch (m) {
    case 1:
      return adjugate<1>(A, x);
    case 2:
      return adjugate<2>(A, x);
    case 3:
      return adjugate<3>(A, x);
    default:
      return gaussSolveReciprocal(m, A, x);
  }
}

bool luAny(int n, double* a, std::int32_t* piv) noexcept {
  if (n <= 0) return true;
  return n <= LU_SPECIAL ? LU_TABLE[n](n, a, piv) : luImpl<0>(n, a, piv);
}

void lusAny(int n, double const* lu, std::int32_t const* piv, double* b) noexcept {
  if (n <= 0) return;
  if (n <= LU_SPECIAL)
    LUS_TABLE[n](n, lu, piv, b);
  else
    lusImpl<0>(n, lu, piv, b);
}

namespace {

// The specialised size where there is one, else the general loops.
template <bool Reciprocal>
bool gaussBySize(int m, double* A, double* x) noexcept {
  if (m <= 0) return true;
  if (m > GAUSS_SPECIAL) return gaussImpl<0, Reciprocal>(m, A, x);
  return Reciprocal ? GAUSS_RECIPROCAL_TABLE[m](m, A, x) : GAUSS_TABLE[m](m, A, x);
}

}  // namespace

bool gaussSolve(int m, double* A, double* x) noexcept { return gaussBySize<false>(m, A, x); }

bool gaussSolveReciprocal(int m, double* A, double* x) noexcept { return gaussBySize<true>(m, A, x); }

}  // namespace dk
