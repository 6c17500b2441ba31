#pragma once
// What a runner carries from one sample to the next, apart from the devices' own integrals: the history currents
// and the port solution. A copy of it into a runner of the same circuit continues the signal there.
#include <cstddef>
#include <vector>

namespace dk {

struct RunnerState {
  std::vector<double> x;       // history currents (nx)
  std::vector<double> xOther;  // compiled in parts: the other history buffer, the states before the last sample
  std::vector<double> vx;      // reactive branch voltages of the last sample (nx; a system compiled in parts
                               // does not keep them: Runner::branchVoltage gives them for either)
  std::vector<double> v;       // port voltages (np)
  std::vector<double> vPrev;   // port voltages of the previous sample
  std::vector<double> i;       // port currents at v (np)

  // Sizes the record for nx states and np ports. Keeps x when nx is unchanged (and not zero), v and i when np is.
  void fit(std::size_t nx, std::size_t np) {
    if (x.empty() || x.size() != nx) x.assign(nx, 0.0);
    if (v.size() != np) {
      v.assign(np, 0.0);
      i.assign(np, 0.0);
    }
    vx.assign(nx, 0.0);
    xOther = x;
    vPrev = v;
  }
  bool sameShape(RunnerState const& o) const noexcept {
    return x.size() == o.x.size() && v.size() == o.v.size() && i.size() == o.i.size();
  }
  // The settled state of `from` (same shape): histories, port voltages held still (no extrapolated motion) and
  // currents; the branch voltages are recomputed by the next sample. Allocates nothing.
  void restoreSettled(RunnerState const& from) noexcept {
    copyInto(from.x, x);
    copyInto(from.x, xOther);
    for (double& b : vx) b = 0.0;
    copyInto(from.v, v);
    copyInto(from.v, vPrev);
    copyInto(from.i, i);
  }

 private:
  static void copyInto(std::vector<double> const& from, std::vector<double>& to) noexcept {
    for (std::size_t k = 0; k < to.size() && k < from.size(); ++k) to[k] = from[k];
  }
};

}  // namespace dk
