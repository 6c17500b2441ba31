#include "dk/Sys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using Csr = dk::Sys::Csr;

// A Csr built from a dense row-major block the way Sys::finish does.
Csr fromDense(int rows, int cols, std::vector<double> const& a) {
  dk::Sys s;
  s.np = rows;
  s.nx = 0;
  s.nu = cols;
  s.Hpx = dk::Mat(rows, 0);
  s.Hpu = dk::Mat(rows, cols);
  s.Hpu.data = a;
  s.Hpi = dk::Mat(rows, rows);
  s.Hxx = dk::Mat(0, 0);
  s.Hxu = dk::Mat(0, cols);
  s.Hxi = dk::Mat(0, rows);
  s.Hyx = dk::Mat(0, 0);
  s.Hyu = dk::Mat(0, cols);
  s.Hyi = dk::Mat(0, rows);
  s.finish();
  return s.csrP;
}

TEST(Csr, PacksNonZerosInColumnOrder) {
  Csr c = fromDense(2, 3, {0, 5, 0, 1, 0, 2});
  EXPECT_EQ(c.rowStart, (std::vector<std::int32_t>{0, 1, 3}));
  EXPECT_EQ(c.col, (std::vector<std::int32_t>{1, 0, 2}));
  EXPECT_EQ(c.val, (std::vector<double>{5, 1, 2}));
  double src[3] = {1, 10, 100};
  double dst[2] = {-1, -1};
  c.apply(src, dst);
  EXPECT_EQ(dst[0], 50.0);
  EXPECT_EQ(dst[1], 201.0);

  Csr z = fromDense(2, 3, {0, 0, 0, 0, 0, 0});
  EXPECT_EQ(z.rowStart, (std::vector<std::int32_t>{0, 0, 0}));
  EXPECT_TRUE(z.col.empty());
  z.apply(src, dst);
  EXPECT_EQ(dst[0], 0.0);
  EXPECT_EQ(dst[1], 0.0);
}

TEST(Csr, DenseSwitchThresholds) {
  struct Case {
    int rows, cols, stored;
    bool allow, dense;
  } const cases[] = {
      {1, 8, 5, true, true},     // 50 >= 48
      {1, 8, 4, true, false},    // 40 < 48
      {1, 8, 8, false, false},   // not allowed
      {10, 7, 70, true, false},  // 7 columns stay sparse however full
      {0, 9, 0, true, false},    // no rows
  };
  for (Case const& k : cases) {
    std::vector<double> a(std::size_t(k.rows) * std::size_t(k.cols), 0.0);
    for (int e = 0; e < k.stored; ++e) a[std::size_t(e)] = e + 1.0;
    Csr c = fromDense(k.rows, k.cols, a);
    c.fin(k.cols, k.allow);
    EXPECT_EQ(c.dense, k.dense) << k.rows << "x" << k.cols << " " << k.stored;
    EXPECT_EQ(c.denseVal.size(), k.dense ? a.size() : 0u);
  }
}

// Sparse and dense products agree to rounding, across lengths that exercise every tail of the unrolled loops.
TEST(Csr, DenseAndSparseProductsAgree) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int cols = 8; cols <= 23; ++cols) {
    int const rows = 5;
    std::vector<double> a(std::size_t(rows) * std::size_t(cols)), src(static_cast<std::size_t>(cols));
    for (double& e : a) e = u(rng) < 0.8 ? u(rng) : 0.0;
    for (double& e : src) e = u(rng);
    Csr sp = fromDense(rows, cols, a);
    Csr de = sp;
    de.fin(cols, true);
    ASSERT_TRUE(de.dense);
    double ys[5], yd[5];
    sp.apply(src.data(), ys);
    de.apply(src.data(), yd);
    for (int r = 0; r < rows; ++r) {
      double exact = 0;
      for (int j = 0; j < cols; ++j) exact += a[std::size_t(r * cols + j)] * src[std::size_t(j)];
      EXPECT_NEAR(ys[r], exact, 1e-14);
      EXPECT_NEAR(yd[r], exact, 1e-14);
    }
  }
}

TEST(Sys, FinishBuildsTransposeAndStackedColumns) {
  dk::Sys s;
  s.nx = 1;
  s.nu = 1;
  s.np = 2;
  s.ny = 1;
  auto m = [](int r, int c, std::vector<double> d) {
    dk::Mat x(r, c);
    x.data = std::move(d);
    return x;
  };
  s.Hxx = m(1, 1, {1});
  s.Hxu = m(1, 1, {2});
  s.Hxi = m(1, 2, {3, 0});
  s.Hpx = m(2, 1, {4, 0});
  s.Hpu = m(2, 1, {0, 5});
  s.Hpi = m(2, 2, {6, 7, 8, 9});
  s.Hyx = m(1, 1, {0});
  s.Hyu = m(1, 1, {0});
  s.Hyi = m(1, 2, {0, 10});
  s.finish();
  EXPECT_EQ(s.HpiT.data, (std::vector<double>{6, 8, 7, 9}));
  EXPECT_EQ(s.csrX.col, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(s.csrX.cols, 4);
  EXPECT_EQ(s.csrY.col, (std::vector<std::int32_t>{3}));
  EXPECT_EQ(s.csrP.col, (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(s.csrP.cols, 2);
  EXPECT_EQ(s.csrPI.val, (std::vector<double>{6, 7, 8, 9}));
}

}  // namespace
