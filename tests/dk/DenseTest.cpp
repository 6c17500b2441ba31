#include "dk/Dense.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

using dk::Mat;

Mat mat(int n, std::initializer_list<double> v) {
  Mat m(n, n);
  std::copy(v.begin(), v.end(), m.data.begin());
  return m;
}

TEST(Invert, SwapsRowsForZeroPivotAndInvertsExactly) {
  Mat m = mat(2, {0, 1, 1, 0});
  ASSERT_TRUE(dk::invert(m));
  EXPECT_EQ(m.data, (std::vector<double>{0, 1, 1, 0}));

  Mat a = mat(3, {4, -2, 1, -2, 4, -2, 1, -2, 4});
  Mat inv = a;
  ASSERT_TRUE(dk::invert(inv));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += a(r, k) * inv(k, c);
      EXPECT_NEAR(s, r == c ? 1.0 : 0.0, 1e-14);
    }
}

TEST(Invert, EmptyTinyAndSingular) {
  Mat e;
  EXPECT_TRUE(dk::invert(e));
  EXPECT_EQ(e.rows, 0);
  Mat tiny = mat(1, {1e-301});
  EXPECT_FALSE(dk::invert(tiny));
  Mat sing = mat(2, {1, 1, 1, 1});
  EXPECT_FALSE(dk::invert(sing));
}

TEST(Lu, PivotsSolvesAndKeepsUpperRowOnTies) {
  double a[4] = {1, 2, 3, 4};
  std::int32_t piv[2];
  ASSERT_TRUE(dk::luAny(2, a, piv));
  EXPECT_EQ(piv[0], 1);
  EXPECT_EQ(piv[1], 1);
  double b[2] = {5, 6};
  dk::lusAny(2, a, piv, b);
  EXPECT_DOUBLE_EQ(b[0], -4.0);
  EXPECT_DOUBLE_EQ(b[1], 4.5);

  double tie[4] = {2, 1, -2, 3};
  ASSERT_TRUE(dk::luAny(2, tie, piv));
  EXPECT_EQ(piv[0], 0);
}

TEST(Singular, ExactlyZeroLastPivotFailsEverywhere) {
  double a[4] = {1, 1, 1, 1};
  std::int32_t piv[2];
  EXPECT_FALSE(dk::luAny(2, a, piv));
  double g[4] = {1, 1, 1, 1};
  double x[2] = {1, 2};
  EXPECT_FALSE(dk::gaussSolve(2, g, x));
  double one[1] = {0.0};
  double x1[1] = {1.0};
  EXPECT_FALSE(dk::gaussSolve(1, one, x1));
  double g2[4] = {1, 1, 1, 1};
  EXPECT_FALSE(dk::gaussSolveReciprocal(2, g2, x));
  // The adjugate's determinant: zero for each of its sizes (rank one), and for 3 x 3 with no zero entry.
  double s1[1] = {0.0}, s2[4] = {2, 4, 1, 2}, s3[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  double y[3] = {1, 2, 3};
  EXPECT_FALSE(dk::adjugateSolve(1, s1, y));
  EXPECT_FALSE(dk::adjugateSolve(2, s2, y));
  EXPECT_FALSE(dk::adjugateSolve(3, s3, y));
}

TEST(ZeroMultiplier, LeavesTheRowBitForBitUnchanged) {
  // Without the skip, 0 * inf would turn row 1 into NaN.
  double const inf = std::numeric_limits<double>::infinity();
  double a[4] = {2, inf, 0, 1};
  std::int32_t piv[2];
  ASSERT_TRUE(dk::luAny(2, a, piv));
  EXPECT_EQ(a[3], 1.0);
  double g[4] = {2, inf, 0, 1};
  double x[2] = {inf, 3};
  ASSERT_TRUE(dk::gaussSolve(2, g, x));
  EXPECT_EQ(x[1], 3.0);
}

// Specialised sizes must agree with the general loops bit for bit, pivots included.
TEST(Specialised, AgreeWithGeneralLoopsBitForBit) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int n = 1; n <= 34; ++n) {
    std::size_t const N = std::size_t(n);
    std::vector<double> a(N * N), b(N);
    for (double& e : a) e = u(rng);
    for (int k = 0; k < n; ++k)
      a[std::size_t(k * n + (k * 7) % n)] += 0.1 * n;  // off-diagonal dominance forces interchanges
    for (double& e : b) e = u(rng);

    auto a1 = a, a2 = a, b1 = b, b2 = b;
    std::vector<std::int32_t> p1(N), p2(N);
    ASSERT_TRUE(dk::luAny(n, a1.data(), p1.data())) << n;
    ASSERT_TRUE(dk::luGeneral(n, a2.data(), p2.data())) << n;
    EXPECT_EQ(p1, p2) << n;
    EXPECT_EQ(0, std::memcmp(a1.data(), a2.data(), a1.size() * sizeof(double))) << n;
    dk::lusAny(n, a1.data(), p1.data(), b1.data());
    dk::lusGeneral(n, a2.data(), p2.data(), b2.data());
    EXPECT_EQ(0, std::memcmp(b1.data(), b2.data(), b1.size() * sizeof(double))) << n;

    auto g1 = a, g2 = a, x1 = b, x2 = b;
    ASSERT_TRUE(dk::gaussSolve(n, g1.data(), x1.data())) << n;
    ASSERT_TRUE(dk::gaussGeneral(n, g2.data(), x2.data())) << n;
    EXPECT_EQ(0, std::memcmp(x1.data(), x2.data(), x1.size() * sizeof(double))) << n;
    for (int k = 0; k < n; ++k) EXPECT_NEAR(x1[std::size_t(k)], b1[std::size_t(k)], 1e-9) << n;

    // Multiplying by the pivots' reciprocals, and the adjugate (sizes 1 to 3, larger ones go to the
    // former): the same solution within rounding.
    auto g3 = a, x3 = b, g4 = a, x4 = b;
    ASSERT_TRUE(dk::gaussSolveReciprocal(n, g3.data(), x3.data())) << n;
    ASSERT_TRUE(dk::adjugateSolve(n, g4.data(), x4.data())) << n;
    for (int k = 0; k < n; ++k) {
      double const bound = 1e-12 * (1 + std::fabs(x1[std::size_t(k)]));
      EXPECT_NEAR(x3[std::size_t(k)], x1[std::size_t(k)], bound) << n;
      EXPECT_NEAR(x4[std::size_t(k)], x1[std::size_t(k)], bound) << n;
    }
  }
}

}  // namespace
