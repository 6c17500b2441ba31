// Nonlinear circuits driven hard, against independent fine-step solutions of their differential equations.
#include "dk/Compiler.h"
#include "dk/Runner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr double PI = 3.141592653589793;

// Silicon pair, params {Is, nVt}; symmetric, no constant term.
void diodePair(dk::Dev const& d, double const* v, double* i, double* jac) {
  double const Is = d.params[0], nVt = d.params[1];
  double const ep = std::exp(v[0] / nVt), en = std::exp(-v[0] / nVt);
  i[0] = Is * (ep - en);
  jac[0] = Is * (ep + en) / nVt;
}

// Softly kneed rail clamp, params {Vk, knee width, on-resistance}.
double clampCurrent(double const* p, double v, double* g) {
  auto softplus = [](double x, double& dx) {
    double const e = std::exp(-std::fabs(x));
    dx = x > 0 ? 1 / (1 + e) : e / (1 + e);
    return std::max(x, 0.0) + std::log1p(e);
  };
  double d1, d2;
  double const s1 = softplus((v - p[0]) / p[1], d1);
  double const s2 = softplus((-v - p[0]) / p[1], d2);
  if (g) *g = (d1 + d2) / p[2];
  return (s1 - s2) * p[1] / p[2];
}

void railClamp(dk::Dev const& d, double const* v, double* i, double* jac) { i[0] = clampCurrent(d.params, v[0], jac); }

// Classic fourth-order Runge-Kutta on a scalar state, `sub` steps per sample period.
std::vector<double> rk4(std::function<double(double t, double s)> const& f,
                        std::function<double(double t, double s)> const& out, double fs, int samples, int sub) {
  std::vector<double> y;
  double s = 0.0;
  double const h = 1.0 / (fs * sub);
  for (int k = 0; k < samples; ++k) {
    double const t0 = k / fs;
    y.push_back(out(t0, s));
    for (int j = 0; j < sub; ++j) {
      double const t = t0 + j * h;
      double const k1 = f(t, s);
      double const k2 = f(t + h / 2, s + h / 2 * k1);
      double const k3 = f(t + h / 2, s + h / 2 * k2);
      double const k4 = f(t + h, s + h * k3);
      s += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
    }
  }
  return y;
}

struct Rig {
  dk::Runner run;
  std::vector<double> y;
  int worstIterations = 0;
};

Rig runCircuit(dk::Net const& net, std::vector<dk::Dev> devs, dk::DevFn fn, double fs,
               std::function<double(double)> const& u, int samples) {
  Rig rig;
  dk::Compiler comp;
  rig.run.devs = std::move(devs);
  rig.run.fn = fn;
  rig.run.groupOf.assign(rig.run.devs.size(), 0);
  rig.run.set(comp.compile(net, fs));
  std::vector<double> in(std::size_t(rig.run.sys.nu)), out(std::size_t(rig.run.sys.ny));
  for (int k = 0; k < samples; ++k) {
    in[0] = u(k / fs);
    rig.run.step(in.data(), out.data());
    rig.y.push_back(out[0]);
    rig.worstIterations = std::max(rig.worstIterations, rig.run.stats.iterations);
  }
  return rig;
}

double maxAbsDiff(std::vector<double> const& a, std::vector<double> const& b) {
  double m = 0;
  for (std::size_t k = 0; k < a.size(); ++k) m = std::max(m, std::fabs(a[k] - b[k]));
  return m;
}

TEST(NonlinearRun, DiodeClipperFollowsFineStepReference) {
  double const R = 2.2e3, C = 10e-9, fs = 192000.0;
  static constexpr double P[2] = {2.5e-9, 0.045};
  auto const u = [](double t) { return 6.0 * std::sin(2 * PI * 700.0 * t); };
  dk::Net net;
  net.srcs.push_back({net.n("a"), R, 0});
  net.c("a", "0", C);
  net.port("a", "0");
  net.out("a", "0");
  dk::Dev d;
  d.kind = 1;
  d.firstPort = 0;
  d.nPorts = 1;
  d.params = P;
  int const n = 1400;  // five periods
  Rig const rig = runCircuit(net, {d}, diodePair, fs, u, n);

  // C dv/dt = (u - v) / R - i_d(v)
  auto const f = [&](double t, double v) {
    return ((u(t) - v) / R - P[0] * (std::exp(v / P[1]) - std::exp(-v / P[1]))) / C;
  };
  auto const ref = rk4(
      f, [](double, double v) { return v; }, fs, n, 64);
  EXPECT_EQ(rig.run.stats.failures, 0);
  double peak = 0;
  for (double v : rig.y) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.5);
  EXPECT_LT(peak, 0.7);  // clipped from 6 V
  EXPECT_LT(maxAbsDiff(rig.y, ref), 5e-3);
}

TEST(NonlinearRun, ClampedOpAmpStageFollowsFineStepReference) {
  // Inverting stage, gain -10 with Cf across Rf; op-amp = VC from ground into the output plus Ro to ground.
  double const Rin = 10e3, Rf = 100e3, Cf = 100e-12, g = 100.0, Ro = 100.0, fs = 192000.0;
  static constexpr double P[3] = {5.0, 0.01, 1e-4};
  auto const u = [](double t) { return 2.0 * std::sin(2 * PI * 440.0 * t); };
  dk::Net net;
  net.srcs.push_back({net.n("in"), Rin, 0});
  net.r("in", "n", 0.0);  // floored to 1 milliohm: the source's rs is the input resistor
  net.r("n", "out", Rf);
  net.c("n", "out", Cf);
  net.vcs.push_back({0, net.n("out"), 0, net.n("n"), g});
  net.r("out", "0", Ro);
  net.port("out", "0");
  net.out("out", "0");
  dk::Dev d;
  d.firstPort = 0;
  d.nPorts = 1;
  d.params = P;
  int const n = 2200;  // five periods
  Rig const rig = runCircuit(net, {d}, railClamp, fs, u, n);

  // State vc = V(n) - V(out). The output solves (out + vc - vin)/Rin + out/Ro + clamp(out) + g (out + vc) = 0
  // (increasing in out, so bisection); then C dvc/dt = -((vn - vin)/Rin + (vn - out)/Rf).
  double const rin = Rin + 1e-3;
  auto const outOf = [&](double t, double vc) {
    double lo = -100, hi = 100;
    for (int k = 0; k < 80; ++k) {
      double const o = 0.5 * (lo + hi);
      double const F = (o + vc - u(t)) / rin + o / Ro + clampCurrent(P, o, nullptr) + g * (o + vc);
      (F > 0 ? hi : lo) = o;
    }
    return 0.5 * (lo + hi);
  };
  auto const f = [&](double t, double vc) {
    double const o = outOf(t, vc);
    double const vn = o + vc;
    return -((vn - u(t)) / rin + (vn - o) / Rf) / Cf;
  };
  auto const ref = rk4(f, outOf, fs, n, 32);
  EXPECT_EQ(rig.run.stats.failures, 0);
  double peak = 0;
  for (double v : rig.y) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 4.9);
  EXPECT_LT(peak, 5.2);                     // clamped from 20 V
  EXPECT_LT(maxAbsDiff(rig.y, ref), 1e-2);  // 2.4e-2 at 96 kHz, 5.7e-3 at 192 kHz: second order
}

}  // namespace
