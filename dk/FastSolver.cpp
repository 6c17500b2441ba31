// The fast engine's per-sample solve (FastSolver). Extrapolation, fallbacks and the state update are the
// runner's, shared with the reference engine, and the products are the installed system's (compiled in parts,
// where the owner chose so). The difference is in the stage sweeps: a device whose voltage stays in its quiet zone
// (zero current and Jacobian, or a current its law lets the circuit neglect) is neither evaluated nor part of a
// Newton system, so the sweeps solve the devices that carry current, and the quiet ports then take the voltage the
// rest of the circuit gives them (v = pred), which solves them exactly (up to the neglected current). Allocates
// nothing.
#include "dk/FastSolver.h"

#include "dk/Adjugate.h"
#include "dk/Dense.h"
#include "dk/NewtonResidual.h"
#include "dk/Runner.h"
#include "dk/ScaledAdd.h"

#include <algorithm>
#include <cmath>

namespace dk {

void FastSolver::install(Runner const& r) {
  std::size_t const nd = r.devs.size(), np = std::size_t(r.sys.np), groups = std::size_t(r.stageGroups);
  QuietSet& qs = quietSet;
  // Every device is evaluated on the first fast sample after an install.
  qs.quiet.assign(nd, 0);
  // Without a quiet interval, the empty one (+inf, -inf) holds for no voltage.
  qs.low.assign(nd, HUGE_VAL);
  qs.high.assign(nd, -HUGE_VAL);
  if (quiet != nullptr)
    for (std::int32_t const k : r.liveDevs) {
      double lo = 0.0, hi = 0.0;
      if (r.devs[std::size_t(k)].nPorts > 0 && quiet(r.devs[std::size_t(k)], lo, hi)) {
        qs.low[std::size_t(k)] = lo;
        qs.high[std::size_t(k)] = hi;
      }
    }
  qs.activePorts.assign(np, 0);
  qs.activeDevs.assign(nd, 0);
  qs.activeBlocks.assign(nd, Blk{});
  qs.portsFrom.assign(groups + 1, 0);
  qs.devsFrom.assign(groups + 1, 0);
  qs.quietDevs.assign(nd, QuietSet::Quiet{});
  qs.quietCount = 0;
  qs.quietPorts.assign(np, 0);
  qs.quietPortCount = 0;
  qs.busyGroups.assign(groups, 0);
  qs.busyCount = 0;
  qs.unsolved.assign(groups, 0);
  qs.listed = false;
}

void FastSolver::forget() noexcept {
  std::fill(quietSet.quiet.begin(), quietSet.quiet.end(), 0);
  quietSet.listed = false;
}

// A quiet device that left its quiet zone: evaluated, and pred follows its new currents.
void FastSolver::wakeDevice(Runner& r, int k) noexcept {
  Dev const& dv = r.devs[std::size_t(k)];
  std::int32_t ports[16];
  for (int t = 0; t < dv.nPorts; ++t) {
    ports[t] = dv.firstPort + t;
    r.state.v[std::size_t(ports[t])] = r.pred[std::size_t(ports[t])];
  }
  std::int32_t const one = k;
  quietSet.quiet[std::size_t(k)] = 0;
  quietSet.listed = false;
  r.updateCurrentsOf(ports, dv.nPorts, &one, 1);
}

// Undamped Newton over ports P (m of them) of devices D (nd), as the reference engine's Newton mode. Groups of up
// to three ports have their size fixed when built: loops of known length take no branch whose outcome depends on
// the group solved before.
FastSolver::Solved FastSolver::newton(Runner& r, int m, std::int32_t const* P, Blk const* B, std::int32_t const* D,
                                      int nd) noexcept {
  switch (m) {
    case 1:
      return newtonSized<1>(r, 1, P, B, D, nd);
    case 2:
      return newtonSized<2>(r, 2, P, B, D, nd);
    case 3:
      return newtonSized<3>(r, 3, P, B, D, nd);
    default:
      return newtonSized<0>(r, m, P, B, D, nd);
  }
}

// M > 0: m = M.
template <int M>
FastSolver::Solved FastSolver::newtonSized(Runner& r, int mRun, std::int32_t const* P, Blk const* B,
                                           std::int32_t const* D, int nd) noexcept {
  int const m = M > 0 ? M : mRun;
  for (int k = 0;;) {
    double const e = newtonResidual(m, P, r.state.v.data(), r.pred.data(), r.scratch.resid.data());
    if (!(e < NEWTON_DIVERGED)) {
      ++r.stats.failures;
      return Solved::unsettled;
    }
    if (e < Runner::TOL) {
      if (e > Runner::TOL_LINEAR) finishFast<M>(r, k > 0 && M > 0, m, P, B, nd);
      return k == 0 ? Solved::untouched : Solved::settled;
    }
    if (!newtonStep<M>(r, true, m, P, B, nd)) {
      ++r.stats.failures;
      return Solved::unsettled;
    }
    double dmax = 0.0;
    for (int j = 0; j < m; ++j) dmax = std::max(dmax, std::fabs(r.scratch.d[j]));
    double const scale = dmax > r.settings.maxStep ? r.settings.maxStep / dmax : 1.0;
    for (int j = 0; j < m; ++j) r.state.v[P[j]] += scale * r.scratch.d[j];
    r.updateCurrentsOf(P, m, D, nd);
    ++k;
    ++r.stats.iterations;
    if (k >= r.settings.maxNewton) return Solved::unsettled;
  }
}

// The last step of a solve that ended within tol (see finishWithin). After an iteration, J still holds that
// iteration's matrix where the adjugate solved it (M > 0): a step on it differs from one on a fresh matrix in the
// third order only, and saves building it again.
template <int M>
void FastSolver::finishFast(Runner& r, bool iterated, int m, std::int32_t const* P, Blk const* B, int nd) noexcept {
  if (newtonStep<M>(r, !iterated, m, P, B, nd)) r.stepLinear(P, m, B, nd);
}

// d = -J^-1 (v - pred) from resid, with J built first where asked (else the one J holds). False if singular.
template <int M>
bool FastSolver::newtonStep(Runner& r, bool build, int m, std::int32_t const* P, Blk const* B, int nd) noexcept {
  for (int j = 0; j < m; ++j) r.scratch.d[j] = -r.scratch.resid[j];
  if (build) r.buildJ(P, m, B, nd, r.scratch.J.data());
  if constexpr (M > 0)
    return adjugate<M>(r.scratch.J.data(), r.scratch.d.data());
  else
    return adjugateSolve(m, r.scratch.J.data(), r.scratch.d.data());
}

// The devices that are not quiet, group by group, and the quiet ones; made again only when a device changes sides.
void FastSolver::listActive(Runner const& r) noexcept {
  QuietSet& qs = quietSet;
  int m = 0, nd = 0;
  for (int g = 0; g < r.stageGroups; ++g) {
    qs.portsFrom[std::size_t(g)] = m;
    qs.devsFrom[std::size_t(g)] = nd;
    for (std::int32_t const k : r.groupDevs[std::size_t(g)]) {
      if (qs.quiet[std::size_t(k)]) continue;
      Dev const& dv = r.devs[std::size_t(k)];
      qs.activeBlocks[std::size_t(nd)] = {dv.firstPort, dv.nPorts};
      qs.activeDevs[std::size_t(nd++)] = k;
      for (int t = 0; t < dv.nPorts; ++t) qs.activePorts[std::size_t(m++)] = dv.firstPort + t;
    }
  }
  qs.portsFrom[std::size_t(r.stageGroups)] = m;
  qs.devsFrom[std::size_t(r.stageGroups)] = nd;
  qs.busyCount = 0;
  for (int g = 0; g < r.stageGroups; ++g)
    if (qs.portsFrom[std::size_t(g) + 1] != qs.portsFrom[std::size_t(g)])
      qs.busyGroups[std::size_t(qs.busyCount++)] = g;
  int n = 0, ports = 0;
  for (std::int32_t const k : r.liveDevs)
    if (qs.quiet[std::size_t(k)]) {
      Dev const& dv = r.devs[std::size_t(k)];
      qs.quietDevs[std::size_t(n++)] = {k, dv.firstPort, qs.low[std::size_t(k)], qs.high[std::size_t(k)]};
      for (int t = 0; t < dv.nPorts; ++t) qs.quietPorts[std::size_t(ports++)] = dv.firstPort + t;
    }
  qs.quietCount = n;
  qs.quietPortCount = ports;
  qs.listed = true;
}

// Group g, one with devices that are not quiet: Newton over those (as listActive found them).
FastSolver::Solved FastSolver::solveGroupFast(Runner& r, int g) noexcept {
  QuietSet const& qs = quietSet;
  std::int32_t const p0 = qs.portsFrom[std::size_t(g)], d0 = qs.devsFrom[std::size_t(g)];
  int const m = qs.portsFrom[std::size_t(g) + 1] - p0;
  if (r.settings.maxNewton <= 0) return Solved::untouched;
  int const nd = qs.devsFrom[std::size_t(g) + 1] - d0;
  return newton(r, m, qs.activePorts.data() + p0, qs.activeBlocks.data() + d0, qs.activeDevs.data() + d0, nd);
}

// Quiet devices carry no current, so the other devices' solution is the whole circuit's; their ports simply take
// the voltage the rest of the circuit gives them (v = pred, written once the sweeps are done). False when one of
// them left its quiet zone: it is evaluated again, which moves pred, the lists are made again, and the sweeps
// must go on.
bool FastSolver::settleQuiet(Runner& r) noexcept {
  bool still = true;
  double const* ps = r.pred.data();
  for (int n = 0; n < quietSet.quietCount; ++n) {
    QuietSet::Quiet const& q = quietSet.quietDevs[std::size_t(n)];
    double const first = ps[q.firstPort];
    if (!(first > q.low && first < q.high)) {
      wakeDevice(r, q.dev);
      still = false;
    }
  }
  if (!still) listActive(r);
  return still;
}

void FastSolver::takePredicted(Runner& r) noexcept {
  std::int32_t const* qp = quietSet.quietPorts.data();
  for (int n = 0; n < quietSet.quietPortCount; ++n) r.state.v[std::size_t(qp[n])] = r.pred[std::size_t(qp[n])];
}

// Sweeps over the groups with devices that are not quiet, as the reference engine's stage sweeps, which stop
// after a sweep in which no group needed a step. A group's residual moves only when another group's currents
// move; so instead of that confirming sweep, each sweep visits only the groups that a step elsewhere has touched
// since their own solve ended within tol. The same solves in the same order, without the visits that could only
// confirm. Converged when no group is left to visit and the quiet devices stayed quiet; lastIterations is then the
// last sweep's index. (Newton's `Solved` says whether a group moved and whether it ended within tol.)
bool FastSolver::sweepFast(Runner& r) noexcept {
  QuietSet& qs = quietSet;
  std::fill_n(qs.unsolved.begin(), qs.busyCount, 1);
  int left = qs.busyCount;
  int const sweeps = std::max(r.settings.maxSweeps, 0);
  for (int s = 0; s < sweeps; ++s) {
    for (int b = 0; b < qs.busyCount; ++b) {
      if (!qs.unsolved[std::size_t(b)]) continue;
      Solved const solved = solveGroupFast(r, qs.busyGroups[std::size_t(b)]);
      if (solved != Solved::untouched) {  // its currents moved: every other group's residual may have
        std::fill_n(qs.unsolved.begin(), qs.busyCount, 1);
        left = qs.busyCount;
      }
      if (solved == Solved::unsettled)  // diverged or out of iterations: more sweeps from here rarely help
        return false;
      qs.unsolved[std::size_t(b)] = 0;
      --left;
    }
    if (left > 0) continue;
    if (settleQuiet(r)) {
      r.stats.lastIterations = s;
      return true;
    }
    std::fill_n(qs.unsolved.begin(), qs.busyCount, 1);  // a device woke: the lists were made again
    left = qs.busyCount;
  }
  return false;
}

void FastSolver::step(Runner& r, double const* in, double* out) noexcept {
  int const np = r.sys.np;
  r.statePart(in);
  r.extrapolate();
  // pred = p + Hpi i, where only the devices that are not quiet carry current.
  if (!quietSet.listed) listActive(r);
  std::copy(r.p.begin(), r.p.end(), r.pred.begin());
  int const active = quietSet.devsFrom[std::size_t(r.stageGroups)];
  for (int n = 0; n < active; ++n) {
    std::int32_t const k = quietSet.activeDevs[std::size_t(n)];
    r.evalDevice(k);
    Dev const& dv = r.devs[std::size_t(k)];
    for (int t = 0; t < dv.nPorts; ++t)
      addScaled(r.sys.HpiT.row(dv.firstPort + t), r.state.i[std::size_t(dv.firstPort + t)], r.pred.data(), np);
  }
  r.stats.iterations = 0;
  bool const converged = sweepFast(r);
  takePredicted(r);
  if (converged) {
    // A device whose final voltage lies in its quiet zone was just evaluated there to zero current and
    // Jacobian, or to a current its law lets the circuit neglect, which from now on counts as zero: it need
    // not be evaluated again while it stays there. (A device that woke during the sweeps made the lists again.)
    int const nowActive = quietSet.devsFrom[std::size_t(r.stageGroups)];
    for (int n = 0; n < nowActive; ++n) {
      std::size_t const k = std::size_t(quietSet.activeDevs[std::size_t(n)]);
      Dev const& dv = r.devs[k];
      if (quietSet.holds(k, r.state.v[dv.firstPort])) {
        quietSet.quiet[k] = 1;
        quietSet.listed = false;
        std::fill_n(r.state.i.begin() + dv.firstPort, dv.nPorts, 0.0);
      }
    }
  } else {
    std::fill(quietSet.quiet.begin(), quietSet.quiet.end(), 0);
    quietSet.listed = false;
    r.fallBack({r.settings.maxNewton, r.settings.maxStep, false}, Runner::RESCUE, nullptr);
  }
  r.average();
  r.finishSample(in, out);
}

}  // namespace dk
