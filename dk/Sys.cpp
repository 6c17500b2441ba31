#include "dk/Sys.h"

#include "dk/Lanes.h"

#include <algorithm>

namespace dk {
namespace {

using namespace lanes;

struct Block {
  Mat const* m;
  int offset;
};

// Rows of the blocks placed side by side, exact zeros left out.
Sys::Csr pack(int rows, std::initializer_list<Block> blocks) {
  Sys::Csr c;
  c.rowStart.reserve(std::size_t(rows) + 1);
  for (int r = 0; r < rows; ++r) {
    c.rowStart.push_back(std::int32_t(c.col.size()));
    for (Block const& b : blocks)
      for (int j = 0; j < b.m->cols; ++j) {
        double const e = (*b.m)(r, j);
        if (e != 0.0) {
          c.col.push_back(b.offset + j);
          c.val.push_back(e);
        }
      }
  }
  c.rowStart.push_back(std::int32_t(c.col.size()));
  return c;
}

// Row r: eight-lane partial sums over whole chunks of eight, then the remaining columns in order.
// Two rows per pass share every load of src.
DK_CLONES void applyDense(double const* a, int rows, int cols, double const* src, double* dst) noexcept {
  int const whole = cols & ~7;
  int r = 0;
  for (; r + 2 <= rows; r += 2, a += 2 * cols) {
    double const* a1 = a + cols;
    V8 acc0 = {0, 0, 0, 0, 0, 0, 0, 0};
    V8 acc1 = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int j = 0; j < whole; j += 8) {
      V8 const s = load8(src + j);
      acc0 += load8(a + j) * s;
      acc1 += load8(a1 + j) * s;
    }
    double t0 = 0.0, t1 = 0.0;
    for (int j = whole; j < cols; ++j) {
      t0 += a[j] * src[j];
      t1 += a1[j] * src[j];
    }
    dst[r] = reduce(acc0) + t0;
    dst[r + 1] = reduce(acc1) + t1;
  }
  if (r < rows) {
    V8 acc0 = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int j = 0; j < whole; j += 8) acc0 += load8(a + j) * load8(src + j);
    double t0 = 0.0;
    for (int j = whole; j < cols; ++j) t0 += a[j] * src[j];
    dst[r] = reduce(acc0) + t0;
  }
}

// dst[r] = sum over the row's runs of the contiguous products val[k] src[col[k]].
DK_CLONES void applyRuns(Sys::Csr const& m, double const* src, double* dst) noexcept {
  int const rows = m.rows();
  double const* val = m.val.data();
  std::int32_t const* col = m.col.data();
  std::int32_t const* runRow = m.runRow.data();
  std::int32_t const* runPos = m.runPos.data();
  std::int32_t const* runLen = m.runLen.data();
  for (int r = 0; r < rows; ++r) {
    V4 acc = {0, 0, 0, 0};
    double tail = 0.0;
    for (int q = runRow[r]; q < runRow[r + 1]; ++q) {
      double const* v = val + runPos[q];
      double const* s = src + col[runPos[q]];
      int const len = runLen[q];
      int t = 0;
      for (; t + 4 <= len; t += 4) acc += load4(v + t) * load4(s + t);
      for (; t < len; ++t) tail += v[t] * s[t];
    }
    dst[r] = reduce(acc) + tail;
  }
}

void buildRuns(Sys::Csr& m) {
  m.runRow.clear();
  m.runPos.clear();
  m.runLen.clear();
  int const rows = m.rows();
  for (int r = 0; r < rows; ++r) {
    m.runRow.push_back(std::int32_t(m.runPos.size()));
    for (int k = m.rowStart[r]; k < m.rowStart[r + 1]; ++k)
      if (k > m.rowStart[r] && m.col[k] == m.col[k - 1] + 1)
        ++m.runLen.back();
      else {
        m.runPos.push_back(k);
        m.runLen.push_back(1);
      }
  }
  m.runRow.push_back(std::int32_t(m.runPos.size()));
}

}  // namespace

void Sys::Csr::fin(int c, bool allowDense) {
  cols = c;
  long const r = rows();
  long const nnz = long(val.size());
  if (allowDense && cols > 7 && r > 0 && nnz * 10 >= r * long(cols) * 6) {
    dense = true;
    denseVal.assign(std::size_t(r) * std::size_t(cols), 0.0);
    for (long i = 0; i < r; ++i)
      for (int k = rowStart[i]; k < rowStart[i + 1]; ++k)
        denseVal[std::size_t(i) * std::size_t(cols) + std::size_t(col[k])] = val[k];
  } else {
    dense = false;
    denseVal.clear();
    denseVal.shrink_to_fit();
  }
  buildRuns(*this);
}

bool Sys::Csr::refill(Mat const& m) noexcept {
  bool fits = true;
  int const r = rows();
  for (int i = 0; i < r; ++i) {
    int next = 0;
    for (int k = rowStart[i]; k < rowStart[i + 1]; ++k) {
      for (; next < col[k]; ++next) fits &= dense || m(i, next) == 0.0;
      val[k] = m(i, col[k]);
      next = col[k] + 1;
    }
    for (; next < cols; ++next) fits &= dense || m(i, next) == 0.0;
  }
  if (dense) std::copy(m.data.begin(), m.data.end(), denseVal.begin());
  return fits;
}

void Sys::Csr::apply(double const* src, double* dst) const noexcept {
  if (dense)
    applyDense(denseVal.data(), rows(), cols, src, dst);
  else
    applyRuns(*this, src, dst);
}

void Sys::finish() {
  HpiT = Mat(np, np);
  for (int p = 0; p < np; ++p)
    for (int q = 0; q < np; ++q) HpiT(q, p) = Hpi(p, q);
  csrP = pack(np, {{&Hpx, 0}, {&Hpu, nx}});
  csrPI = pack(np, {{&Hpi, 0}});
  csrX = pack(nx, {{&Hxx, 0}, {&Hxu, nx}, {&Hxi, nx + nu}});
  csrY = pack(ny, {{&Hyx, 0}, {&Hyu, nx}, {&Hyi, nx + nu}});
  csrP.fin(nx + nu, false);
  csrPI.fin(np, false);
  csrX.fin(nx + nu + np, false);
  csrY.fin(nx + nu + np, false);
}

}  // namespace dk
