// Antiderivative antialiasing of one-port devices inside the per-sample solve. Newton solves the circuit on the
// devices' instantaneous laws as always; then such a device's current is replaced by its mean over a window of two
// samples centred on this one, and the other devices of its stage take that current in one linear Newton step.
//
// Seen from the port, the rest of the circuit is the Thevenin voltage p (everything in pred but the port's own
// current) behind h = Hpi(q, q), a negative resistance figure: v = p + h i. Along the device's law i = f(v),
// p = v - h f(v), and the antiderivative of i over p has a closed form at every point of the law:
//   G(p) = ∫ i dp = ∫ f(v) (1 - h f'(v)) dv = F(v) - h f(v)² / 2,
// so a mean current over a straight path of p is a difference of two closed forms divided by the path's length.
//
// The path is the one from the previous sample's p to this one's, continued by as much again (p_n + (p_n - p_(n-1)),
// the point found by a scalar Newton on the law). Its mean is centred on the sample: for a law that is straight
// over the path (a diode far below its knee, or far beyond it) it is exactly the current the solve found, so the
// circuit's response stays the same there, and only the knee, where the sampling aliases, is smoothed. The mean
// over the backward half alone would be half a sample late, and inside the clipper's loop (a few hundred pF across
// the diodes, far stiffer than a sample) such a delay rings and overshoots. The window is two samples wide, so it
// also softens the knee's highest harmonics a little (at 2x about 2 dB at 19 kHz, at 4x a quarter of that): a
// one-sample window would keep them better, and alias less well.
//
// A device whose Thevenin resistance is tiny is no candidate: behind an op-amp's output (a twentieth of an ohm)
// a clamp's current runs to amperes, and the slightest misjudged mean leaves charge in the stage's capacitors.
#include "dk/Dense.h"
#include "dk/NewtonResidual.h"
#include "dk/Runner.h"
#include "dk/ScaledAdd.h"

#include <algorithm>
#include <cmath>

namespace dk {

namespace {

constexpr double AVERAGE_MIN_STEP = 1e-8;  // volts of p below which the current stays as solved
// Amperes: a device that carries less now and carried less before keeps its current as solved (and its
// antiderivative there is only taken once it carries more): a muted or quiet clipper costs nothing. Through the
// kilohms of an audio stage a hundredth of a microampere moves a few tens of microvolts, and the departure of a
// mean from the solved current is a small fraction of that.
constexpr double AVERAGE_FLOOR = 1e-8;
// A device of the stage whose ports see the averaged port through less than this share of its own Thevenin
// resistance (an op-amp's output, stiff behind its feedback) does not follow the averaged current.
constexpr double AVERAGE_COUPLING = 1e-6;
constexpr double AVERAGE_TOL = 1e-12;  // volts: the scalar Newton's residual
constexpr int AVERAGE_MAX_NEWTON = 30;

// A point of a one-port law: voltage, current, slope, antiderivative.
struct LawPoint {
  double v = 0.0, i = 0.0, g = 0.0, F = 0.0;
};

LawPoint lawAt(DevAntiderivativeFn fn, Dev const& dv, double v) noexcept {
  LawPoint a;
  a.v = v;
  fn(dv, v, a.i, a.g, a.F);
  return a;
}

// Mean current over the path of p from a to b, both on the law; a's and b's mean where the path is too short for
// the quotient to keep its digits.
double meanCurrent(LawPoint const& a, LawPoint const& b, double h) noexcept {
  double const dp = (b.v - a.v) - h * (b.i - a.i);
  double const dG = (b.F - a.F) - 0.5 * h * (b.i - a.i) * (b.i + a.i);
  return std::fabs(dp) > AVERAGE_MIN_STEP ? dG / dp : 0.5 * (a.i + b.i);
}

// The point of the law where v - h i(v) = p, by Newton from `guess` (v - h i rises with v for any h <= 0 and a
// law that does not fall); false if it does not settle.
bool solveLaw(DevAntiderivativeFn fn, Dev const& dv, double h, double p, double guess, LawPoint& out) noexcept {
  double v = guess;
  for (int k = 0; k < AVERAGE_MAX_NEWTON; ++k) {
    out = lawAt(fn, dv, v);
    double const r = v - h * out.i - p;
    if (std::fabs(r) < AVERAGE_TOL) return true;
    double const slope = 1.0 - h * out.g;
    if (!(slope > 0.0)) return false;
    v -= r / slope;
  }
  return false;
}

}  // namespace

void Runner::planAverages() {
  averages.clear();
  if (antiderivative == nullptr || !sys.ready) return;
  for (std::int32_t const k : liveDevs) {
    Dev const& dv = devs[std::size_t(k)];
    if (!dv.averaged || dv.nPorts != 1) continue;
    Average a;
    a.dev = k;
    int const g = std::size_t(k) < groupOf.size() ? std::max(groupOf[std::size_t(k)], 0) : 0;
    double const h = std::fabs(sys.Hpi(dv.firstPort, dv.firstPort));
    for (std::int32_t const o : groupDevs[std::size_t(g)]) {
      Dev const& od = devs[std::size_t(o)];
      if (o == k || od.averaged) continue;
      bool coupled = false;
      for (int t = 0; t < od.nPorts; ++t)
        coupled |= std::fabs(sys.Hpi(od.firstPort + t, dv.firstPort)) > AVERAGE_COUPLING * h;
      if (!coupled) continue;
      a.blocks.push_back({od.firstPort, od.nPorts});
      for (int t = 0; t < od.nPorts; ++t) a.ports.push_back(od.firstPort + t);
    }
    averages.push_back(std::move(a));
  }
}

void Runner::average() noexcept {
  for (Average const& a : averages) {
    Dev& dv = devs[std::size_t(a.dev)];
    int const q = dv.firstPort;
    Dev::Previous const last = dv.previous;
    if (std::fabs(state.i[std::size_t(q)]) < AVERAGE_FLOOR && (!last.valid || std::fabs(last.i) < AVERAGE_FLOOR)) {
      dv.previous = {true, state.v[std::size_t(q)], state.i[std::size_t(q)],
                     std::nan("")};  // its antiderivative when needed
      continue;
    }
    double const h = sys.Hpi(q, q);
    LawPoint const now = lawAt(antiderivative, dv, state.v[std::size_t(q)]);
    dv.previous = {true, now.v, now.i, now.F};
    if (!last.valid) continue;
    LawPoint const before =
        std::isnan(last.F) ? lawAt(antiderivative, dv, last.v) : LawPoint{last.v, last.i, 0.0, last.F};
    double const dp = (now.v - before.v) - h * (now.i - before.i);
    if (!(std::fabs(dp) > AVERAGE_MIN_STEP)) continue;
    LawPoint ahead;
    if (!solveLaw(antiderivative, dv, h, now.v - h * now.i + dp, 2.0 * now.v - before.v, ahead)) continue;
    double const mean = 0.5 * (meanCurrent(before, now, h) + meanCurrent(now, ahead, h));
    double const di = mean - state.i[std::size_t(q)];
    if (!std::isfinite(mean) || di == 0.0) continue;
    state.i[std::size_t(q)] = mean;
    addScaled(sys.HpiT.row(q), di, pred.data(), sys.np);
    shiftPartners(a);
  }
}

// The other devices of the stage, off their solution by Hpi(·, q) di: one Newton step on the Jacobians at hand.
void Runner::shiftPartners(Average const& a) noexcept {
  int const m = int(a.ports.size());
  if (m == 0) return;
  std::int32_t const* P = a.ports.data();
  newtonResidual(m, P, state.v.data(), pred.data(), scratch.resid.data());
  for (int j = 0; j < m; ++j) scratch.d[std::size_t(j)] = -scratch.resid[std::size_t(j)];
  buildJ(P, m, a.blocks.data(), int(a.blocks.size()), scratch.J.data());
  if (gaussSolve(m, scratch.J.data(), scratch.d.data())) stepLinear(P, m, a.blocks.data(), int(a.blocks.size()));
}

}  // namespace dk
