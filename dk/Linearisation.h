#pragma once
// The devices of a runner replaced by their small-signal conductances at its present operating point, in the
// form acResponse takes them. Allocates; for control-rate and editor work, never per sample.
#include "dk/Mat.h"
#include "dk/Runner.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace dk {

struct Linearisation {
  std::vector<Mat> G;                                         // device k's dI/dV, nPorts x nPorts
  std::vector<std::pair<std::int32_t, std::int32_t>> blocks;  // device k's (firstPort, nPorts)
};

// G[k](r, c) = dI_r / dV_c of device k, read from the Jacobian rows the last solve left in the runner.
Linearisation linearise(Runner const& runner);

}  // namespace dk
