#pragma once
// A circuit compiled in parts that meet at interface nodes (tearing, as in Kron's diakoptics). Every part is a
// small DK system of its own elements, with its device ports and one interface port (node to ground) for each
// node it shares with another part. The interface currents q follow exactly from the condition that all copies
// of a shared node have one voltage, so the whole is the circuit compiled at once, up to rounding; the products
// per sample shrink from one dense system to a few small ones and a low-rank coupling.
// Per sample, with w the interface voltages and z = [x; u; i; q]:
//   [pd_s; w0_s] = Pre_s [x_s; u_s],  p = pd + DQ w0   (state part of the port voltages; DQ = Dq Q,
//   with Dq every part's device-by-interface block of its Hpi, saves a step on the path to the Newton solve)
//   Newton on vp = p + Hpi i, with Hpi the effective port-current matrix of the whole circuit
//   q = Q w0 + QW i (one product),  [x'_s; y_s] = Post_s [x_s; u_s; i_s; q_s]
// where x' are the next history currents: the state update after the sample is folded into Post's rows.
// All parts' blocks of one product sit in one banded matrix. A part reads its columns in place, from a run of
// each of the runner's vectors x, u, i and q (a state of another part inside the run gets a zero column), and
// its rows go out to p, w, x' and y by routes; so a product is a single pass with no copies in between. Built
// at compile time; statePart and finish allocate nothing.
#include "dk/CacheAligned.h"
#include "dk/Mat.h"

#include <array>
#include <cstdint>
#include <vector>

namespace dk {

// Rows in blocks of eight or four, every block reading a run of consecutive entries of each of its sources,
// stored column by column so that a product needs no horizontal sums. A matrix's last rows take a block of four
// when they fit one: padding rows cost as much as real ones, and most parts have a few rows over a multiple of
// eight. A block of eight grows to twelve or sixteen rows when the rows below read the same columns.
struct Banded {
  static constexpr int LANES = 8;
  static constexpr int HALF = 4;
  static constexpr int SOURCES = 4;
  struct Span {
    std::int32_t first = 0;  // entries first .. first + count - 1 of a source
    std::int32_t count = 0;
  };
  using Spans = std::array<Span, SOURCES>;
  using Sources = std::array<double const*, SOURCES>;
  // Columns from one source that a block reads: only the runs that are not empty are stored, so a product
  // does not test the sources a block skips.
  struct Run {
    std::int32_t source = 0;
    std::int32_t first = 0;
    std::int32_t count = 0;
  };
  struct Block {
    std::int32_t runs = 0;       // its columns: the next runs, one after another
    std::int32_t width = LANES;  // its rows: HALF, LANES, LANES + HALF or 2 LANES
    std::int32_t first = 0;      // its first entry in a, on a cache line
  };
  std::vector<Block> blocks;  // block after block, each giving the next width rows
  std::vector<Run> runs;      // block after block
  // Block after block, each from a cache line on (zeros in between); within one, column after column of width
  // rows. Columns are 4, 8, 12 or 16 values, so no vector load of a column straddles two lines.
  std::vector<double, CacheAligned<double>> a;
  std::int32_t height = 0;  // rows of all blocks
  // A product specialised to this matrix's shape (BandedShape.h), or null for the general loops.
  using Kernel = void (*)(Banded const&, double const* const*, double*) noexcept;
  Kernel kernel = nullptr;

  // Appends the rows of m, whose columns are the spans' entries one span after another, padded with zero rows
  // to a whole block. A column is kept where m or the optional mask (same shape) is not zero: the mask holds the
  // entries that later values of m written by rewrite may give.
  void append(Mat const& m, Spans const& spans, Mat const* mask = nullptr);
  // New values for the rows that the append of m's shape made, from its block `block` and run `run` on (the
  // counts of blocks and runs before that append). Allocates nothing. False when m has an entry that is not zero
  // in a column the blocks left out; the kept entries are written all the same.
  bool rewrite(Mat const& m, Spans const& spans, std::int32_t block, std::int32_t run) noexcept;
  int rows() const noexcept { return height; }
  // dst[0 .. rows) = A src; every row sums its products in column order.
  void apply(Sources const& src, double* dst) const noexcept;
};

// Single values copied from one vector into another: dst[to[k]] = src[from[k]].
struct Route {
  std::vector<std::int32_t> from, to;
  // The copies specialised to this route's shape (BandedShape.h), or null for the loop.
  using Kernel = void (*)(double const* src, double* dst) noexcept;
  Kernel kernel = nullptr;

  void add(std::int32_t f, std::int32_t t) {
    from.push_back(f);
    to.push_back(t);
  }
  void run(double const* src, double* dst) const noexcept {
    if (kernel != nullptr) {
      kernel(src, dst);
      return;
    }
    std::int32_t const* f = from.data();
    std::int32_t const* t = to.data();
    std::size_t const n = from.size();
    for (std::size_t k = 0; k < n; ++k) dst[t[k]] = src[f[k]];
  }
};

// Kernels for the products and routes that fit their shapes; each takes the first that fits it.
struct ShapedKernels {
  struct Product {
    bool (*fits)(Banded const&) noexcept = nullptr;
    Banded::Kernel kernel = nullptr;
  };
  struct Moves {
    bool (*fits)(Route const&) noexcept = nullptr;
    Route::Kernel kernel = nullptr;
  };
  std::vector<Product> products;
  std::vector<Moves> routes;
};

struct Coupled {
  // Per-sample buffers, sized by fit; the products store whole vectors of rows into them.
  struct Scratch {
    using Rows = std::vector<double, CacheAligned<double>>;
    Rows preOut;             // rows of the state-part product
    std::vector<double> w0;  // interface voltages from the states
    Rows dqOut;              // the interface currents' share of p
    Rows q;                  // interface currents
    Rows postOut;
  };

  std::int32_t nx = 0, nu = 0, np = 0, nw = 0, ny = 0;
  std::int32_t parts = 0;
  Banded pre;          // every part's [Hpx Hpu] over its device and interface ports, from x, u
  Route preP, preW;    // pre's rows out to p and w0 (padding rows go nowhere)
  Banded Q;            // nw x (nw + np) over w and i: q = Q w0 + QW i
  Banded DQ;           // np x nw over w: the interface share of p
  Banded post;         // every part's next history currents and outputs, from x, u, i, q
  Route postX, postY;  // post's rows out to x' and y

  bool empty() const noexcept { return parts == 0; }
  // Each product and route takes the first of these kernels that fits it; the others keep the general loops.
  void attach(ShapedKernels const& kernels) noexcept;
  // Sizes s for this system.
  void fit(Scratch& s) const;
  // p (np) from the states x and the inputs u; keeps w0 in s for finish.
  void statePart(double const* x, double const* u, double* p, Scratch& s) const noexcept;
  // xNext (the next history currents) and y (outputs) once the device currents i are known.
  // x and u are those statePart saw.
  void finish(double const* x, double const* u, double const* i, double* xNext, double* y, Scratch& s) const noexcept;
};

}  // namespace dk
