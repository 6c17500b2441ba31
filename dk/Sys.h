#pragma once
// A compiled circuit: discrete-time state space with z = [x; u; i] (history currents, inputs, port currents):
//   vx = Hxx x + Hxu u + Hxi i,   vp = Hpx x + Hpu u + Hpi i,   y = Hyx x + Hyu u + Hyi i.
#include "dk/Coupled.h"
#include "dk/Mat.h"

#include <cstdint>
#include <vector>

namespace dk {

struct Sys {
  // Compressed sparse rows, with an optional dense row-major copy for rows that are mostly full.
  struct Csr {
    std::vector<std::int32_t> rowStart;  // rows + 1 entries (empty: no rows)
    std::vector<std::int32_t> col;       // increasing within a row
    std::vector<double> val;             // exact zeros are not stored
    std::int32_t cols = 0;
    bool dense = false;
    std::vector<double> denseVal;  // rows * cols when dense, else empty
    // Sparse mode: every row split into runs of consecutive columns, so that each run is a contiguous
    // dot product (vectorisable, no gather). Built by fin; runs of row r are runRow[r] .. runRow[r+1]-1.
    std::vector<std::int32_t> runRow;
    std::vector<std::int32_t> runPos;  // position in col / val of the run's first entry
    std::vector<std::int32_t> runLen;

    int rows() const noexcept { return rowStart.empty() ? 0 : int(rowStart.size()) - 1; }
    // Records cols and picks the representation: dense when allowed, cols > 7 and >= 60 % stored.
    void fin(int cols, bool allowDense);
    // New values from m (rows x cols) in the representation chosen. Allocates nothing. False when m has an
    // entry that is not zero outside the stored pattern of the sparse representation (it is left out).
    bool refill(Mat const& m) noexcept;
    // dst = A * src (overwrites dst; src holds cols values, dst rows values).
    void apply(double const* src, double* dst) const noexcept;
  };

  std::int32_t nn = 0;  // non-ground nodes
  std::int32_t nx = 0;  // states: capacitors, then windings
  std::int32_t np = 0;  // ports
  std::int32_t nu = 0;  // inputs
  std::int32_t ny = 0;  // outputs
  std::int32_t nc = 0;  // capacitors (states 0 .. nc-1)
  double T = 0.0;       // sample period, s
  Mat Hxx, Hxu, Hxi;
  Mat Hpx, Hpu, Hpi;
  Mat Hyx, Hyu, Hyi;
  std::vector<double> gc;            // capacitor companion conductances 2C/T
  std::vector<Mat> gl;               // winding groups' companion matrices (T/2) L^-1
  std::vector<std::int32_t> lStart;  // first state of every winding group
  Mat HpiT;                          // transpose of Hpi
  Csr csrP;                          // [Hpx Hpu]
  Csr csrPI;                         // Hpi
  Csr csrX;                          // [Hxx Hxu Hxi]
  Csr csrY;                          // [Hyx Hyu Hyi]
  // A system compiled in parts: the products run part by part, and Hpi (with HpiT and csrPI) is the effective
  // port-current matrix of the whole; the other transfer matrices and their sparse forms stay empty.
  Coupled coupled;
  bool ready = false;

  // Builds HpiT and the four sparse forms from the dense matrices (sparse representation).
  void finish();
};

}  // namespace dk
