#pragma once
// Small-signal transfer V(nodeP) - V(nodeN) per volt of one circuit input at frequency f, on the
// continuous-time netlist (no warping) with every device replaced by its linearisation.
#include "dk/Mat.h"
#include "dk/Net.h"

#include <complex>
#include <cstdint>
#include <utility>
#include <vector>

namespace dk {

// G[k]: block k's nPorts x nPorts conductances dI/dV, row-major; blocks[k] = (firstPort, nPorts).
std::complex<double> acResponse(Net const& net, std::vector<Mat> const& G,
                                std::vector<std::pair<std::int32_t, std::int32_t>> const& blocks, double f, int input,
                                int nodeP, int nodeN);

}  // namespace dk
