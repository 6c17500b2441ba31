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

struct Compiler {
    Net last;                        // netlist of the last full compile; resistor values follow the updates
    Mat inv;                         // S = M^-1, kept current by the rank-one updates
    double rate = 0.0;               // rate of the last full compile
    bool valid = false;              // last and inv may be used for an update
    std::int32_t updates = 0;        // rank-one compiles since the last full inversion
    std::int32_t maxUpdates = 16;
    std::int32_t maxChanged = 12;
    std::uint64_t fullCompiles = 0;
    std::uint64_t rankOneCompiles = 0;

    static constexpr double R_RANK_ONE_MIN = 10.0;   // ohms; smaller old or new values invert in full
    static constexpr double DENOM_MIN = 1e-9;        // |1 + delta h| at or below this inverts in full

    // A system with ready false (and no transfer matrices) when the nodal matrix is singular.
    Sys compile(Net const& net, double rate);
    // True when b differs from a at most in resistor values.
    static bool sameTopo(Net const& a, Net const& b);
};

} // namespace dk
