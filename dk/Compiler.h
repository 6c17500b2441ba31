#pragma once
// Netlist -> discrete-time system by the nodal DK method with trapezoidal companions. Keeps the last netlist
// and nodal inverse so that a recompile after resistor changes only uses Sherman-Morrison rank-one updates.
#include "dk/Mat.h"
#include "dk/Net.h"
#include "dk/Sys.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace dk {

using Branches = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Sizes, T, gc, gl, lStart of sys and the node pairs of the reactive branches in state order.
void compileSizes(Net const& net, double rate, Sys& sys, Branches& branches);
// compileSizes, then the nodal matrix M.
void compileHead(Net const& net, double rate, Sys& sys, Branches& branches, Mat& M);
// The nine transfer matrices from S = M^-1, then Sys::finish; sets ready.
void compileTail(Net const& net, Sys& sys, Branches const& branches, Mat const& S);

// How the transfer matrices of a compiled system follow the values of a few of its resistors, by the Woodbury
// identity on the nodal inverse. H stacks [Hx Hu Hi] over the rows [branches; ports; outputs], so its columns are
// [states; inputs; ports]. With D = diag(1/R - 1/R0) the resistors' conductance changes from the compiled values R0,
//   H(R) = H0 - U X V,   X = (I + D K)^-1 D,   U = A^T S0 N,   V = N^T S0 B,   K = N^T S0 N,
// where S0 is the compiled nodal inverse, N holds the resistors' node vectors and A, B those of H's rows and
// columns. Always taken about R0, so that many moves accumulate no rounding. move allocates nothing.
struct Variation {
  Mat H0, U, V, K;
  std::vector<double> R0;
  Mat H;        // at the values last given to move (R0 at first)
  Mat A, X, W;  // scratch: I + D K, X, X V (over the resistors away from R0)
  std::vector<std::int32_t> piv, moved;
  std::vector<double> delta;

  int size() const noexcept { return int(R0.size()); }
  // H for the resistances R (one per resistor). False, with H unchanged, when a resistance is not positive or
  // its conductance change not finite, or I + D K is singular (the circuit is).
  bool move(double const* R) noexcept;
};

struct Compiler {
  Net last;                  // netlist of the last full compile; resistor values follow the updates
  Mat inv;                   // S = M^-1, kept current by the rank-one updates
  double rate = 0.0;         // rate of the last full compile
  bool valid = false;        // last and inv may be used for an update
  std::int32_t updates = 0;  // rank-one compiles since the last full inversion
  std::int32_t maxUpdates = 16;
  std::int32_t maxChanged = 12;
  std::uint64_t fullCompiles = 0;
  std::uint64_t rankOneCompiles = 0;

  static constexpr double R_RANK_ONE_MIN = 10.0;  // ohms; smaller old or new values invert in full
  static constexpr double DENOM_MIN = 1e-9;       // |1 + delta h| at or below this inverts in full

  // A system with ready false (and no transfer matrices) when the nodal matrix is singular.
  Sys compile(Net const& net, double rate);
  // The Variation of the last compile for the resistors of these indices in its netlist.
  Variation variation(std::vector<std::int32_t> const& resistors) const;
  // True when b differs from a at most in resistor values.
  static bool sameTopo(Net const& a, Net const& b);
};

}  // namespace dk
