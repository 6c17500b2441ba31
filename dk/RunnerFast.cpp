// The fast engine's per-sample solve. Extrapolation, fallbacks and the state update are those of the reference
// engine, and the products are the installed system's (compiled in parts, where the owner chose so). The
// difference is in the stage sweeps: a device whose voltage stays in its quiet zone (zero current and Jacobian,
// or a current its law lets the circuit neglect) is neither evaluated nor part of a Newton system, so the sweeps
// solve the devices that carry current, and the quiet ports then take the voltage the rest of the circuit gives
// them (v = pred), which solves them exactly (up to the neglected current). Allocates nothing.
#include "dk/Runner.h"

#include "dk/Adjugate.h"
#include "dk/Dense.h"
#include "dk/NewtonResidual.h"
#include "dk/ScaledAdd.h"

#include <algorithm>
#include <cmath>

namespace dk {

// A quiet device that left its quiet zone: evaluated, and pred follows its new currents.
void Runner::wakeDevice(int k) noexcept {
  Dev const& dv = devs[std::size_t(k)];
  std::int32_t ports[16];
  for (int t = 0; t < dv.nPorts; ++t) {
    ports[t] = dv.firstPort + t;
    v[std::size_t(ports[t])] = pred[std::size_t(ports[t])];
  }
  std::int32_t const one = k;
  quietSet.quiet[std::size_t(k)] = 0;
  quietSet.listed = false;
  updateCurrentsOf(ports, dv.nPorts, &one, 1);
}

// Undamped Newton over ports P (m of them) of devices D (nd), as the reference engine's Newton mode. Groups of up
// to three ports have their size fixed when built: loops of known length take no branch whose outcome depends on
// the group solved before.
Runner::Solved Runner::newton(int m, std::int32_t const* P, Blk const* B, std::int32_t const* D, int nd) noexcept {
  switch (m) {
    case 1:
      return newtonSized<1>(1, P, B, D, nd);
    case 2:
      return newtonSized<2>(2, P, B, D, nd);
    case 3:
      return newtonSized<3>(3, P, B, D, nd);
    default:
      return newtonSized<0>(m, P, B, D, nd);
  }
}

// M > 0: m = M.
template <int M>
Runner::Solved Runner::newtonSized(int mRun, std::int32_t const* P, Blk const* B, std::int32_t const* D,
                                   int nd) noexcept {
  int const m = M > 0 ? M : mRun;
  for (int k = 0;;) {
    double const e = newtonResidual(m, P, v.data(), pred.data(), scratch.resid.data());
    if (!(e < NEWTON_DIVERGED)) {
      ++failures;
      return Solved::unsettled;
    }
    if (e < settings.tol) {
      if (e > TOL_LINEAR) finishFast<M>(k > 0 && M > 0, m, P, B, nd);
      return k == 0 ? Solved::untouched : Solved::settled;
    }
    if (!newtonStep<M>(true, m, P, B, nd)) {
      ++failures;
      return Solved::unsettled;
    }
    double dmax = 0.0;
    for (int j = 0; j < m; ++j) dmax = std::max(dmax, std::fabs(scratch.d[j]));
    double const scale = dmax > settings.maxStep ? settings.maxStep / dmax : 1.0;
    for (int j = 0; j < m; ++j) v[P[j]] += scale * scratch.d[j];
    updateCurrentsOf(P, m, D, nd);
    ++k;
    ++iterations;
    if (k >= settings.maxNewton) return Solved::unsettled;
  }
}

// The last step of a solve that ended within tol (see finishWithin). After an iteration, J still holds that
// iteration's matrix where the adjugate solved it (M > 0): a step on it differs from one on a fresh matrix in the
// third order only, and saves building it again.
template <int M>
void Runner::finishFast(bool iterated, int m, std::int32_t const* P, Blk const* B, int nd) noexcept {
  if (newtonStep<M>(!iterated, m, P, B, nd)) stepLinear(P, m, B, nd);
}

// d = -J^-1 (v - pred) from resid, with J built first where asked (else the one J holds). False if singular.
template <int M>
bool Runner::newtonStep(bool build, int m, std::int32_t const* P, Blk const* B, int nd) noexcept {
  for (int j = 0; j < m; ++j) scratch.d[j] = -scratch.resid[j];
  if (build) buildJ(P, m, B, nd, scratch.J.data());
  if constexpr (M > 0)
    return adjugate<M>(scratch.J.data(), scratch.d.data());
  else
    return adjugateSolve(m, scratch.J.data(), scratch.d.data());
}

// The devices that are not quiet, group by group, and the quiet ones; made again only when a device changes sides.
void Runner::listActive() noexcept {
  QuietSet& qs = quietSet;
  int m = 0, nd = 0;
  for (int g = 0; g < stageGroups; ++g) {
    qs.portsFrom[std::size_t(g)] = m;
    qs.devsFrom[std::size_t(g)] = nd;
    for (std::int32_t const k : groupDevs[std::size_t(g)]) {
      if (qs.quiet[std::size_t(k)]) continue;
      Dev const& dv = devs[std::size_t(k)];
      qs.activeBlocks[std::size_t(nd)] = {dv.firstPort, dv.nPorts};
      qs.activeDevs[std::size_t(nd++)] = k;
      for (int t = 0; t < dv.nPorts; ++t) qs.activePorts[std::size_t(m++)] = dv.firstPort + t;
    }
  }
  qs.portsFrom[std::size_t(stageGroups)] = m;
  qs.devsFrom[std::size_t(stageGroups)] = nd;
  qs.busyCount = 0;
  for (int g = 0; g < stageGroups; ++g)
    if (qs.portsFrom[std::size_t(g) + 1] != qs.portsFrom[std::size_t(g)])
      qs.busyGroups[std::size_t(qs.busyCount++)] = g;
  int n = 0, ports = 0;
  for (std::int32_t const k : liveDevs)
    if (qs.quiet[std::size_t(k)]) {
      Dev const& dv = devs[std::size_t(k)];
      qs.quietDevs[std::size_t(n++)] = {k, dv.firstPort, qs.low[std::size_t(k)], qs.high[std::size_t(k)]};
      for (int t = 0; t < dv.nPorts; ++t) qs.quietPorts[std::size_t(ports++)] = dv.firstPort + t;
    }
  qs.quietCount = n;
  qs.quietPortCount = ports;
  qs.listed = true;
}

// Group g, one with devices that are not quiet: Newton over those (as listActive found them).
Runner::Solved Runner::solveGroupFast(int g) noexcept {
  QuietSet const& qs = quietSet;
  std::int32_t const p0 = qs.portsFrom[std::size_t(g)], d0 = qs.devsFrom[std::size_t(g)];
  int const m = qs.portsFrom[std::size_t(g) + 1] - p0;
  if (settings.maxNewton <= 0) return Solved::untouched;
  int const nd = qs.devsFrom[std::size_t(g) + 1] - d0;
  return newton(m, qs.activePorts.data() + p0, qs.activeBlocks.data() + d0, qs.activeDevs.data() + d0, nd);
}

// Quiet devices carry no current, so the other devices' solution is the whole circuit's; their ports simply take
// the voltage the rest of the circuit gives them (v = pred, written once the sweeps are done). False when one of
// them left its quiet zone: it is evaluated again, which moves pred, the lists are made again, and the sweeps
// must go on.
bool Runner::settleQuiet() noexcept {
  bool still = true;
  double const* ps = pred.data();
  for (int n = 0; n < quietSet.quietCount; ++n) {
    QuietSet::Quiet const& q = quietSet.quietDevs[std::size_t(n)];
    double const first = ps[q.firstPort];
    if (!(first > q.low && first < q.high)) {
      wakeDevice(q.dev);
      still = false;
    }
  }
  if (!still) listActive();
  return still;
}

void Runner::takePredicted() noexcept {
  std::int32_t const* qp = quietSet.quietPorts.data();
  for (int n = 0; n < quietSet.quietPortCount; ++n) v[std::size_t(qp[n])] = pred[std::size_t(qp[n])];
}

// Sweeps over the groups with devices that are not quiet, as the reference engine's stage sweeps, which stop
// after a sweep in which no group needed a step. A group's residual moves only when another group's currents
// move; so instead of that confirming sweep, each sweep visits only the groups that a step elsewhere has touched
// since their own solve ended within tol. The same solves in the same order, without the visits that could only
// confirm. Converged when no group is left to visit and the quiet devices stayed quiet; lastIterations is then the
// last sweep's index. (Newton's `Solved` says whether a group moved and whether it ended within tol.)
bool Runner::sweepFast() noexcept {
  QuietSet& qs = quietSet;
  std::fill_n(qs.unsolved.begin(), qs.busyCount, 1);
  int left = qs.busyCount;
  int const sweeps = std::max(settings.maxSweeps, 0);
  for (int s = 0; s < sweeps; ++s) {
    for (int b = 0; b < qs.busyCount; ++b) {
      if (!qs.unsolved[std::size_t(b)]) continue;
      Solved const solved = solveGroupFast(qs.busyGroups[std::size_t(b)]);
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
    if (settleQuiet()) {
      lastIterations = s;
      return true;
    }
    std::fill_n(qs.unsolved.begin(), qs.busyCount, 1);  // a device woke: the lists were made again
    left = qs.busyCount;
  }
  return false;
}

void Runner::stepFast(double const* in, double* out) noexcept {
  int const np = sys.np;
  statePart(in);

  for (int q = 0; q < np; ++q) {
    double const t = v[q];
    v[q] = 2.0 * t - vPrev[q];
    vPrev[q] = t;
  }
  // pred = p + Hpi i, where only the devices that are not quiet carry current.
  if (!quietSet.listed) listActive();
  std::copy(p.begin(), p.end(), pred.begin());
  int const active = quietSet.devsFrom[std::size_t(stageGroups)];
  for (int n = 0; n < active; ++n) {
    std::int32_t const k = quietSet.activeDevs[std::size_t(n)];
    evalDevice(k);
    Dev const& dv = devs[std::size_t(k)];
    for (int t = 0; t < dv.nPorts; ++t)
      addScaled(sys.HpiT.row(dv.firstPort + t), i[std::size_t(dv.firstPort + t)], pred.data(), np);
  }
  iterations = 0;
  bool const converged = sweepFast();
  takePredicted();
  if (converged) {
    // A device whose final voltage lies in its quiet zone was just evaluated there to zero current and
    // Jacobian, or to a current its law lets the circuit neglect, which from now on counts as zero: it need
    // not be evaluated again while it stays there. (A device that woke during the sweeps made the lists again.)
    int const nowActive = quietSet.devsFrom[std::size_t(stageGroups)];
    for (int n = 0; n < nowActive; ++n) {
      std::size_t const k = std::size_t(quietSet.activeDevs[std::size_t(n)]);
      Dev const& dv = devs[k];
      if (quietSet.holds(k, v[dv.firstPort])) {
        quietSet.quiet[k] = 1;
        quietSet.listed = false;
        std::fill_n(i.begin() + dv.firstPort, dv.nPorts, 0.0);
      }
    }
  } else {
    std::fill(quietSet.quiet.begin(), quietSet.quiet.end(), 0);
    quietSet.listed = false;
    fallBack();
  }
  average();

  integrate();
  products(in, out);
  probe();
  advance();
}

}  // namespace dk
