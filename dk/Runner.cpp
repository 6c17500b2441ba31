// Per-sample solver. set() sizes every buffer; step() and everything it calls work in place and allocate
// nothing (probeI is resized only when the owner changed probeCaps).
#include "dk/Runner.h"

#include "dk/Dense.h"
#include "dk/NewtonResidual.h"
#include "dk/ScaledAdd.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace dk {

void Runner::useEngine(Engine engine, DevQuietFn quiet) {
  if (engine == Engine::fast)
    solver = FastSolver{quiet, {}};
  else
    solver = ReferenceSolver{};
}

void Runner::set(Sys const& s) {
  sys = s;
  // Rows that are mostly full are kept dense as well.
  sys.csrP.fin(sys.csrP.cols, true);
  sys.csrPI.fin(sys.csrPI.cols, true);
  sys.csrX.fin(sys.csrX.cols, true);
  sys.csrY.fin(sys.csrY.cols, true);
  std::size_t const np = std::size_t(s.np);
  std::size_t const nx = std::size_t(s.nx);
  state.fit(nx, np);
  p.assign(np, 0.0);
  scratch.J.assign(np * np, 0.0);
  scratch.d.assign(np, 0.0);
  scratch.vOld.assign(np, 0.0);
  scratch.resid.assign(np, 0.0);
  pred.assign(np, 0.0);
  scratch.iOld.assign(np, 0.0);
  if (jac.size() != JAC_STRIDE * np) jac.assign(JAC_STRIDE * np, 0.0);

  // A device whose ports lie outside the installed system (a device list that does not belong to the
  // netlist) would be handed memory beyond the port vectors: it takes no part and counts as a failure.
  liveDevs.clear();
  for (std::size_t k = 0; k < devs.size(); ++k) {
    Dev const& dv = devs[k];
    bool const fits = dv.firstPort >= 0 && dv.nPorts >= 0 && dv.nPorts <= JAC_STRIDE &&
                      std::int64_t(dv.firstPort) + dv.nPorts <= s.np;
    if (fits)
      liveDevs.push_back(std::int32_t(k));
    else
      ++stats.failures;
  }
  int G = 0;
  for (std::size_t k = 0; k < devs.size(); ++k) G = std::max(G, (k < groupOf.size() ? std::max(groupOf[k], 0) : 0) + 1);
  stageGroups = G;
  groupDevs.assign(std::size_t(G) + 1, {});
  groupPorts.assign(std::size_t(G) + 1, {});
  blocks.assign(std::size_t(G) + 1, {});
  int maxPorts = 0;
  for (std::int32_t const k : liveDevs) {
    Dev const& dv = devs[std::size_t(k)];
    int const g = std::size_t(k) < groupOf.size() ? std::max(groupOf[std::size_t(k)], 0) : 0;
    maxPorts = std::max(maxPorts, int(dv.nPorts));
    for (int target : {g, G}) {
      groupDevs[target].push_back(k);
      for (int q = 0; q < dv.nPorts; ++q) groupPorts[target].push_back(dv.firstPort + q);
      blocks[target].push_back({dv.firstPort, dv.nPorts});
    }
  }
  scratch.devJac.assign(std::size_t(std::max(JAC_STRIDE, maxPorts * maxPorts)), 0.0);

  intDevs.clear();
  for (std::int32_t const k : liveDevs)
    if (devs[std::size_t(k)].integrate && devs[std::size_t(k)].nPorts > 0) {
      intDevs.push_back(k);
      devs[std::size_t(k)].halfT = sys.T * 0.5;
    }

  scratch.z.assign(std::size_t(s.nx + s.nu + s.np), 0.0);
  scratch.piTmp.assign(np, 0.0);
  std::size_t maxW = 0;
  for (Mat const& Gm : sys.gl) maxW = std::max(maxW, std::size_t(Gm.rows));
  scratch.winding.assign(maxW, 0.0);
  probeI.assign(probeCaps.size(), 0.0);
  sys.coupled.fit(scratch.coupled);
  std::visit([this](auto& engine) { engine.install(*this); }, solver);
  planAverages();
}

void Runner::evalDevice(int k) noexcept {
  Dev const& dv = devs[std::size_t(k)];
  int const fp = dv.firstPort;
  int const n = dv.nPorts;
  if (fn == nullptr || n <= 0) return;
  double* dj = scratch.devJac.data();
  fn(dv, state.v.data() + fp, state.i.data() + fp, dj);
  double* row = jac.data() + std::size_t(JAC_STRIDE) * std::size_t(fp);
  switch (n) {
    case 1:
      row[0] = dj[0];
      break;
    case 2:
      row[0] = dj[0];
      row[1] = dj[1];
      row[JAC_STRIDE] = dj[2];
      row[JAC_STRIDE + 1] = dj[3];
      break;
    default:
      for (int r = 0; r < n; ++r, row += JAC_STRIDE)
        for (int c = 0; c < n; ++c) row[c] = dj[r * n + c];
  }
}

void Runner::evalAll() noexcept {
  for (std::int32_t const k : liveDevs) evalDevice(k);
  // pred = p + Hpi i
  int const np = sys.np;
  sys.csrPI.apply(state.i.data(), scratch.piTmp.data());
  for (int k = 0; k < np; ++k) pred[k] = p[k] + scratch.piTmp[k];
}

void Runner::updateCurrents(int g) noexcept {
  std::vector<std::int32_t> const& P = groupPorts[std::size_t(g)];
  std::vector<std::int32_t> const& D = groupDevs[std::size_t(g)];
  updateCurrentsOf(P.data(), int(P.size()), D.data(), int(D.size()));
}

void Runner::updateCurrentsOf(std::int32_t const* P, int m, std::int32_t const* D, int nd) noexcept {
  for (int j = 0; j < m; ++j) scratch.iOld[P[j]] = state.i[P[j]];
  for (int k = 0; k < nd; ++k) evalDevice(D[k]);
  // pred += Hpi[:, q] * (i[q] - iOld[q]) for every changed port current, keeping pred = p + Hpi i.
  int const np = sys.np;
  double* pr = pred.data();
  for (int j = 0; j < m; ++j) {
    int const q = P[j];
    double const di = state.i[q] - scratch.iOld[q];
    if (di == 0.0) continue;
    double const* h = sys.HpiT.row(q);
    for (int k = 0; k < np; ++k) pr[k] += h[k] * di;
  }
}

void Runner::buildA(int g, double* A) const noexcept {
  std::vector<std::int32_t> const& P = groupPorts[std::size_t(g)];
  std::vector<Blk> const& B = blocks[std::size_t(g)];
  buildJ(P.data(), int(P.size()), B.data(), int(B.size()), A);
}

void Runner::buildJ(std::int32_t const* P, int m, Blk const* B, int nb, double* A) const noexcept {
  int const np = sys.np;
  double const* Hpi = sys.Hpi.data.data();
  double const* jc = jac.data();
  constexpr int S = JAC_STRIDE;
  for (int j = 0; j < m; ++j) {
    int const O = P[j];
    double const* h = Hpi + std::size_t(O) * std::size_t(np);
    double* row = A + std::size_t(j) * std::size_t(m);
    // J[j][col + t] = delta(O, c + t) - sum_s Hpi[O][c + s] jac[c + s][t], blocks side by side.
    for (int k = 0; k < nb; ++k) {
      Blk const& b = B[k];
      int const c = b.firstPort;
      double const* jr = jc + S * c;
      switch (b.nPorts) {
        case 1:
          row[0] = (O == c ? 1.0 : 0.0) - h[c] * jr[0];
          break;
        case 2:
          row[0] = (O == c ? 1.0 : 0.0) - (h[c] * jr[0] + h[c + 1] * jr[S]);
          row[1] = (O == c + 1 ? 1.0 : 0.0) - (h[c] * jr[1] + h[c + 1] * jr[S + 1]);
          break;
        case 3:
          for (int t = 0; t < 3; ++t)
            row[t] = (O == c + t ? 1.0 : 0.0) - (h[c] * jr[t] + h[c + 1] * jr[S + t] + h[c + 2] * jr[2 * S + t]);
          break;
        default:
          for (int t = 0; t < b.nPorts; ++t) {
            double s = h[c] * jr[t];
            for (int u = 1; u < b.nPorts; ++u) s += h[c + u] * jr[S * u + t];
            row[t] = (O == c + t ? 1.0 : 0.0) - s;
          }
      }
      row += b.nPorts;
    }
  }
}

double Runner::solveGroup(int g) noexcept { return solveGroup(g, {settings.maxNewton, settings.maxStep, false}); }

double Runner::solveGroup(int g, Limits const& limits, LuMode* lu) noexcept {
  std::vector<std::int32_t> const& Pv = groupPorts[std::size_t(g)];
  int const m = int(Pv.size());
  int const maxNewton = limits.maxNewton;
  double const maxStep = limits.maxStep;
  bool const robust = limits.damped;
  if (maxNewton <= 0 || m == 0) return 0.0;
  std::int32_t const* P = Pv.data();
  bool const luMode = !robust && lu != nullptr && lu->on(m);
  double e0 = 0.0;
  double ePrev = 0.0;
  bool builtLast = false;
  for (int k = 0;;) {
    double const e = newtonResidual(m, P, state.v.data(), pred.data(), scratch.resid.data());
    if (k == 0) e0 = e;
    if (!(e < NEWTON_DIVERGED)) {
      ++stats.failures;
      if (luMode) lu->valid[g] = 0;
      return e;
    }
    if (e < TOL) {
      if (e > TOL_LINEAR) finishWithin(g, m, P);
      return e0;
    }
    for (int j = 0; j < m; ++j) scratch.d[j] = -scratch.resid[j];
    if (luMode) {
      if (k > 0 && !builtLast && e > LuMode::REFRESH * ePrev) lu->valid[g] = 0;
      ePrev = e;
      double* f = lu->factors[g].data();
      std::int32_t* pv = lu->piv[g].data();
      builtLast = false;
      if (lu->valid[g]) {
        ++lu->reuses;
      } else {
        buildA(g, f);
        if (!luAny(m, f, pv)) {
          ++stats.failures;
          return e0;
        }
        lu->valid[g] = 1;
        ++lu->builds;
        builtLast = true;
      }
      lusAny(m, f, pv, scratch.d.data());
    } else {
      buildA(g, scratch.J.data());
      if (!gaussSolve(m, scratch.J.data(), scratch.d.data())) {
        ++stats.failures;
        return e0;
      }
    }
    double dmax = 0.0;
    for (int j = 0; j < m; ++j) dmax = std::max(dmax, std::fabs(scratch.d[j]));
    double const scale = dmax > maxStep ? maxStep / dmax : 1.0;
    if (robust && !luMode)
      dampedStep(g, m, P, scale, e);
    else {
      for (int j = 0; j < m; ++j) state.v[P[j]] += scale * scratch.d[j];
      updateCurrents(g);
    }
    ++k;
    ++stats.iterations;
    if (k >= maxNewton) return e0;
  }
}

// Within tol is not exact: a quiet signal moves the port voltages by less than tol from sample to sample, so an
// answer within tol still carries an error that follows the signal and changes the circuit's gain at low levels.
// One more Newton step removes it to second order (the convergence is quadratic), and taken on the Jacobian at
// hand it costs no device evaluation. resid holds v - pred at the current v.
void Runner::finishWithin(int g, int m, std::int32_t const* P) noexcept {
  for (int j = 0; j < m; ++j) scratch.d[j] = -scratch.resid[j];
  buildA(g, scratch.J.data());
  std::vector<Blk> const& B = blocks[std::size_t(g)];
  if (gaussSolve(m, scratch.J.data(), scratch.d.data())) stepLinear(P, m, B.data(), int(B.size()));
}

void Runner::stepLinear(std::int32_t const* P, int m, Blk const* B, int nb) noexcept {
  double const* ds = scratch.d.data();
  for (int k = 0; k < nb; ++k) {
    int const c = B[k].firstPort, n = B[k].nPorts;
    for (int t = 0; t < n; ++t) {
      // di = G[c + t] . d over the block's ports
      double const* g = jac.data() + std::size_t(JAC_STRIDE) * std::size_t(c + t);
      double di = 0.0;
      for (int u = 0; u < n; ++u) di += g[u] * ds[u];
      state.i[std::size_t(c + t)] += di;
      addScaled(sys.HpiT.row(c + t), di, pred.data(), sys.np);
    }
    ds += n;
  }
  for (int j = 0; j < m; ++j) state.v[P[j]] += scratch.d[j];
}

// Line search: halve the step until the residual drops below e, at most six tries (last factor 1/32). A step
// that makes any residual NaN is not accepted.
void Runner::dampedStep(int g, int m, std::int32_t const* P, double scale, double e) noexcept {
  for (int j = 0; j < m; ++j) scratch.vOld[j] = state.v[P[j]];
  double factor = 1.0;
  for (int t = 0; t < 6; ++t) {
    double const f = scale * factor;
    for (int j = 0; j < m; ++j) state.v[P[j]] = scratch.vOld[j] + f * scratch.d[j];
    updateCurrents(g);
    if (newtonResidual(m, P, state.v.data(), pred.data(), scratch.resid.data()) < e) return;
    factor *= 0.5;
  }
}

// Phase 1: sweeps over the stage groups. True when one sweep found every group within tol on entry.
bool Runner::sweepStages(LuMode* lu) noexcept {
  int const sweeps = std::max(settings.maxSweeps, 0);
  for (int s = 0; s < sweeps; ++s) {
    bool converged = true;
    for (int g = 0; g < stageGroups; ++g)
      if (!(solveGroup(g, {settings.maxNewton, settings.maxStep, false}, lu) < TOL)) converged = false;
    if (converged) {
      stats.lastIterations = s;
      return true;
    }
  }
  return false;
}

// Phase 2, then the damped rescue from the previous sample's solution.
void Runner::fallBack(Limits const& global, Rescue const& rescue, LuMode* lu) noexcept {
  int const sweeps = std::max(settings.maxSweeps, 0);
  int const globals = std::max(settings.maxGlobal, 0);
  std::copy(state.vPrev.begin(), state.vPrev.end(), state.v.begin());
  evalAll();
  if (sweepStages(lu)) {
    stats.lastIterations = sweeps;
    return;
  }
  for (int t = 0; t < globals; ++t)
    if (solveGroup(stageGroups, global, lu) < TOL) {
      stats.lastIterations = sweeps + t;
      return;
    }
  int const calls = dampedRescue(rescue);
  stats.lastIterations = sweeps + globals + std::abs(calls);
  if (calls < 0) ++stats.failures;
}

// Damped Newton over all ports from the previous sample's solution, at most r.calls solves of r.maxNewton
// iterations each. The calls made, negative when none ended within tol.
int Runner::dampedRescue(Rescue const& r) noexcept {
  std::copy(state.vPrev.begin(), state.vPrev.end(), state.v.begin());
  evalAll();
  for (int calls = 1; calls <= r.calls; ++calls)
    if (solveGroup(stageGroups, {r.maxNewton, r.maxStep, true}) < TOL) return calls;
  return -r.calls;
}

void Runner::step(double const* in, double* out) noexcept {
  if (!sys.ready) {
    // Nothing was compiled: report silence and a failure, leave the state alone.
    std::fill(out, out + sys.ny, 0.0);
    ++stats.failures;
    return;
  }
  if (FastSolver* fast = std::get_if<FastSolver>(&solver))
    fast->step(*this, in, out);
  else if (ReferenceSolver* reference = std::get_if<ReferenceSolver>(&solver))
    reference->step(*this, in, out);
}

void Runner::restoreSettled(Runner const& from) noexcept {
  state.restoreSettled(from.state);
  if (FastSolver* fast = std::get_if<FastSolver>(&solver))
    fast->forget();
  else if (ReferenceSolver* reference = std::get_if<ReferenceSolver>(&solver))
    reference->forget();
}

// Linear extrapolation from the last two samples.
void Runner::extrapolate() noexcept {
  int const np = sys.np;
  for (int q = 0; q < np; ++q) {
    double const t = state.v[q];
    state.v[q] = 2.0 * t - state.vPrev[q];
    state.vPrev[q] = t;
  }
}

void Runner::finishSample(double const* in, double* out) noexcept {
  integrate();
  products(in, out);
  probe();
  advance();
}

// p = Hpx x + Hpu u
void Runner::statePart(double const* in) noexcept {
  if (!sys.coupled.empty()) {
    sys.coupled.statePart(state.x.data(), in, p.data(), scratch.coupled);
    return;
  }
  double* zp = scratch.z.data();
  std::copy(state.x.begin(), state.x.end(), zp);
  std::copy(in, in + sys.nu, zp + sys.nx);
  sys.csrP.apply(zp, p.data());
}

// vx = Hxx x + Hxu u + Hxi i,  out = Hyx x + Hyu u + Hyi i
void Runner::products(double const* in, double* out) noexcept {
  if (!sys.coupled.empty()) {
    sys.coupled.finish(state.x.data(), in, state.i.data(), state.xOther.data(), out, scratch.coupled);
    return;
  }
  double* zp = scratch.z.data();
  std::copy(in, in + sys.nu, zp + sys.nx);
  std::copy(state.i.begin(), state.i.end(), zp + sys.nx + sys.nu);
  sys.csrX.apply(zp, state.vx.data());
  sys.csrY.apply(zp, out);
}

void Runner::integrate() noexcept {
  for (std::int32_t k : intDevs) {
    Dev& dv = devs[std::size_t(k)];
    double const vNow = state.v[dv.firstPort];
    double const s = (dv.vLast + vNow) * dv.halfT;
    int const nClip = std::clamp(dv.nClip, 0, 8);
    for (int c = 0; c < nClip; ++c) dv.clip[c] = std::max(std::min(dv.clip[c] + s, dv.clipMax[c]), -dv.clipMax[c]);
    dv.integral += s;
    dv.vLast = vNow;
  }
}

void Runner::probe() noexcept {
  if (probeI.size() != probeCaps.size()) probeI.resize(probeCaps.size());
  bool const folded = !sys.coupled.empty();
  for (std::size_t k = 0; k < probeCaps.size(); ++k) {
    int const c = probeCaps[k];
    if (!(c >= 0 && c < sys.nc))
      probeI[k] = 0.0;
    else if (folded)  // the next history current is already known: gc vx = -(x' + x) / 2
      probeI[k] = 0.5 * (state.x[c] - state.xOther[c]);
    else
      probeI[k] = sys.gc[c] * state.vx[c] + state.x[c];
  }
}

// A system compiled in parts keeps the history currents before and after the last sample, which give it back:
// x' = -(2 gc vx + x) for a capacitor, x' = x + 2 Gamma vx for a winding group.
double Runner::branchVoltage(int s) const {
  if (sys.coupled.empty()) return state.vx[std::size_t(s)];
  if (s < sys.nc) return -(state.x[std::size_t(s)] + state.xOther[std::size_t(s)]) / (2.0 * sys.gc[std::size_t(s)]);
  for (std::size_t g = 0; g < sys.gl.size(); ++g) {
    int const first = sys.lStart[g], w = sys.gl[g].rows;
    if (s < first || s >= first + w) continue;
    Mat G = sys.gl[g];
    std::vector<double> step(static_cast<std::size_t>(w));
    for (int r = 0; r < w; ++r)
      step[std::size_t(r)] = 0.5 * (state.x[std::size_t(first + r)] - state.xOther[std::size_t(first + r)]);
    if (!gaussSolve(w, G.data.data(), step.data())) return std::nan("");
    return step[std::size_t(s - first)];
  }
  return std::nan("");
}

// Trapezoidal update of the history currents: x <- -(2 gc vx + x) per capacitor, x <- x + 2 Gamma vx per group
// (for a system compiled in parts, the products did it).
void Runner::advance() noexcept {
  if (!sys.coupled.empty()) {  // the products gave the next history currents
    state.x.swap(state.xOther);
    return;
  }
  int const nc = sys.nc;
  double const* gc = sys.gc.data();
  double* xs = state.x.data();
  double const* vxs = state.vx.data();
  for (int c = 0; c < nc; ++c) xs[c] = -(2.0 * gc[c] * vxs[c] + xs[c]);
  for (std::size_t g = 0; g < sys.gl.size(); ++g) {
    Mat const& G = sys.gl[g];
    int const s = sys.lStart[g];
    int const w = G.rows;
    double* xn = scratch.winding.data();
    for (int r = 0; r < w; ++r) {
      double const* gr = G.row(r);
      double sum = gr[0] * vxs[s];
      for (int j = 1; j < w; ++j) sum += gr[j] * vxs[s + j];
      xn[r] = 2.0 * sum + xs[s + r];
    }
    std::copy(xn, xn + w, xs + s);
  }
}

}  // namespace dk
