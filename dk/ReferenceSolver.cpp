// The reference engine's sample: every device evaluated at the extrapolated voltages, the stage sweeps, and where
// they fail the global solves and the rescue (Runner). Allocates nothing.
#include "dk/ReferenceSolver.h"

#include "dk/Runner.h"

#include <algorithm>

namespace dk {

void ReferenceSolver::install(Runner const& r) {
  std::size_t const groups = r.groupPorts.size();
  lu.factors.assign(groups, {});
  lu.piv.assign(groups, {});
  lu.valid.assign(groups, 0);
  for (std::size_t g = 0; g < groups; ++g) {
    std::size_t const m = r.groupPorts[g].size();
    lu.factors[g].assign(m * m, 0.0);
    lu.piv[g].assign(m, 0);
  }
}

void ReferenceSolver::step(Runner& r, double const* in, double* out) noexcept {
  if (lu.perSample) lu.invalidate();
  r.statePart(in);
  r.extrapolate();
  r.evalAll();
  r.stats.iterations = 0;
  if (!r.sweepStages(&lu)) r.fallBack({r.settings.maxNewton, r.settings.maxStep, dampedGlobal}, Runner::RESCUE, &lu);
  r.average();
  r.finishSample(in, out);
}

}  // namespace dk
