// Solver mechanics: step limiting, damping, fallbacks, faulty devices, state across set, copies, LU modes.
#include "dk/Compiler.h"
#include "dk/Runner.h"

#include "tests/dk/Synthetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <variant>

namespace {

constexpr double FS = 48000.0;

// Linear test device i = params[0] v that reports params[1] as its derivative; kind 1 returns NaN.
void testDev(dk::Dev const& d, double const* v, double* i, double* jac) {
  if (d.kind == 1) {
    i[0] = std::numeric_limits<double>::quiet_NaN();
    jac[0] = 1;
    return;
  }
  i[0] = d.params[0] * v[0];
  jac[0] = d.params[1];
}

// Src (rs 1k) into node a, 1k to ground, a port across it: p = u / 2, Hpi = -500.
struct Fixture {
  double params[2] = {1e-3, 1e-3};
  dk::Runner r;
  explicit Fixture(int kind = 0) {
    dk::Net net;
    net.srcs.push_back({net.n("a"), 1e3, 0});
    net.r("a", "0", 1e3);
    net.port("a", "0");
    net.out("a", "0");
    dk::Dev d;
    d.kind = kind;
    d.nPorts = 1;
    d.params = params;
    r.devs = {d};
    r.fn = testDev;
    dk::Compiler c;
    r.set(c.compile(net, FS));
  }
  // p and pred as step prepares them, without solving.
  void prepare(double u) {
    double z[2] = {u, 0};
    r.sys.csrP.apply(z, r.p.data());
    r.evalAll();
  }
};

TEST(Runner, LinearDeviceConvergesToTheExactSolution) {
  Fixture f;
  double in = 3.0, out = 0;
  f.r.step(&in, &out);
  EXPECT_NEAR(out, 1.0, 1e-9);  // 1.5 V across 1k || 1k || 1k
  EXPECT_EQ(f.r.stats.failures, 0);
  EXPECT_EQ(f.r.stats.lastIterations, 1);  // sweep 0 solves, sweep 1 finds it converged

  // Already within tol on entry: returns the residual, touches nothing.
  double const v = f.r.state.v[0], i = f.r.state.i[0];
  int const it = f.r.stats.iterations;
  EXPECT_LT(f.r.solveGroup(0), dk::Runner::TOL);
  EXPECT_EQ(f.r.state.v[0], v);
  EXPECT_EQ(f.r.state.i[0], i);
  EXPECT_EQ(f.r.stats.iterations, it);
}

// Within tol is not exact: a solve that finds its residual within tol (but not negligible) still takes one step on
// the Jacobian at hand, which lands a linear device on the exact solution, without counting an iteration.
TEST(Runner, WithinTolTheLastStepLandsOnTheExactSolution) {
  for (double offset : {3e-5, -6e-5, 1e-9}) {
    Fixture f;
    f.prepare(3.0);  // exact: v = p / (1 + 500 g) = 1.5 / 1.5 = 1 V
    f.r.state.v[0] = 1.0 + offset;
    f.r.evalAll();
    ASSERT_LT(std::fabs(f.r.state.v[0] - f.r.pred[0]), dk::Runner::TOL);
    int const it = f.r.stats.iterations;
    f.r.solveGroup(0);
    EXPECT_NEAR(f.r.state.v[0], 1.0, 1e-13) << offset;
    EXPECT_NEAR(f.r.state.i[0], 1e-3, 1e-16) << offset;
    EXPECT_NEAR(f.r.pred[0], f.r.state.v[0], 1e-13) << offset;
    EXPECT_EQ(f.r.stats.iterations, it) << offset;
  }
}

TEST(Runner, LargeNewtonStepIsShortenedKeepingItsDirection) {
  Fixture f;
  f.prepare(900.0);  // residual -450, J = 1.5, step +300 V
  f.r.settings.maxNewton = 1;
  f.r.solveGroup(0);
  EXPECT_DOUBLE_EQ(f.r.state.v[0], 30.0);
  EXPECT_DOUBLE_EQ(f.r.state.i[0], 30e-3);
  EXPECT_DOUBLE_EQ(f.r.pred[0], 450.0 - 500 * 30e-3);
}

TEST(Runner, DampedStepThatNeverHelpsEndsAtOneThirtySecond) {
  Fixture f;
  f.params[1] = -1e-2;  // wrong derivative: J = 1 - 5 = -4 points the step uphill
  f.prepare(8.0);
  f.r.solveGroup(0, {1, f.r.settings.maxStep, true});
  // residual -4, d = -(-4)/(-4) = -1, applied at 1/32.
  EXPECT_DOUBLE_EQ(f.r.state.v[0], -1.0 / 32);
}

TEST(Runner, NaNDeviceCountsFailuresAndTheSampleCompletes) {
  Fixture f(1);
  double in = 1.0, out = 0;
  f.prepare(1.0);
  EXPECT_TRUE(std::isnan(f.r.solveGroup(0)));
  EXPECT_EQ(f.r.stats.failures, 1);
  f.r.stats.failures = 0;
  f.r.step(&in, &out);
  EXPECT_GT(f.r.stats.failures, 0);
  EXPECT_GT(f.r.stats.lastIterations, f.r.settings.maxSweeps + f.r.settings.maxGlobal);  // went through to the rescue
}

TEST(Runner, SystemWithoutDevicesIsItsLinearResponse) {
  dk::Net net;
  net.srcs.push_back({net.n("a"), 1e3, 0});
  net.c("a", "0", 1e-6);
  net.out("a", "0");
  dk::Compiler c;
  dk::Runner r;
  r.set(c.compile(net, FS));
  double in = 1, out = 0;
  r.step(&in, &out);
  EXPECT_EQ(r.stats.lastIterations, 0);
  EXPECT_NEAR(out, 1 / (1 + 2 * FS * 1e-3), 1e-15);
}

TEST(Runner, CapacitorHistoryUpdateAndProbe) {
  // Hand-made system: one capacitor state with gc = 2 whose branch voltage is the input.
  dk::Sys s;
  s.nx = s.nc = s.nu = 1;
  s.T = 1;
  s.Hxx = dk::Mat(1, 1);
  s.Hxu = dk::Mat(1, 1);
  s.Hxu.data = {1};
  s.Hxi = dk::Mat(1, 0);
  s.Hpx = dk::Mat(0, 1);
  s.Hpu = dk::Mat(0, 1);
  s.Hyx = dk::Mat(0, 1);
  s.Hyu = dk::Mat(0, 1);
  s.gc = {2};
  s.finish();
  s.ready = true;
  dk::Runner r;
  r.probeCaps = {0};
  r.set(s);
  r.state.x[0] = 0.5;
  double in = 1;
  r.step(&in, nullptr);
  EXPECT_EQ(r.state.x[0], -4.5);
  EXPECT_EQ(r.probeI[0], 2.5);
}

TEST(Runner, UncompiledSystemGivesSilenceAndAFailure) {
  dk::Net net;
  net.r("a", "b", 1.0);  // floating: singular
  net.out("a", "b");
  dk::Compiler c;
  dk::Runner r;
  r.set(c.compile(net, FS));
  double out = 7;
  r.step(nullptr, &out);
  EXPECT_EQ(out, 0.0);
  EXPECT_EQ(r.stats.failures, 1);
}

TEST(Runner, EmptyNetlistAndZeroPortGroupsRunQuietly) {
  dk::Compiler c;
  dk::Runner empty;
  empty.set(c.compile(dk::Net{}, FS));
  empty.step(nullptr, nullptr);
  EXPECT_EQ(empty.stats.failures, 0);
  EXPECT_EQ(empty.stats.lastIterations, 0);

  // A device without ports in group 3 leaves groups 0 to 2 empty; all of them count as converged.
  Fixture f;
  dk::Dev none;
  none.params = f.params;
  f.r.devs.push_back(none);
  f.r.groupOf = {0, 3};
  f.r.set(f.r.sys);
  EXPECT_EQ(f.r.groupPorts.size(), 5u);
  double in = 3.0, out = 0;
  f.r.step(&in, &out);
  EXPECT_NEAR(out, 1.0, 1e-9);
  EXPECT_EQ(f.r.stats.failures, 0);

  // A device list that does not fit the system: the stray device is left out and counted, nothing is
  // written beyond the port vectors.
  dk::Dev stray;
  stray.firstPort = 1;
  stray.nPorts = 2;
  stray.params = f.params;
  f.r.devs.push_back(stray);
  f.r.groupOf = {0, 0, 0};
  f.r.set(f.r.sys);
  EXPECT_EQ(f.r.stats.failures, 1);
  f.r.step(&in, &out);
  EXPECT_NEAR(out, 1.0, 1e-9);
  EXPECT_EQ(f.r.stats.failures, 1);
}

TEST(Runner, NaNResistorIsCountedAndARepairedNetlistRecovers) {
  dk::Net net;
  net.srcs.push_back({net.n("a"), 1e3, 0});
  net.r("a", "0", std::numeric_limits<double>::quiet_NaN());
  net.port("a", "0");
  net.out("a", "0");
  double params[2] = {1e-3, 1e-3};
  dk::Dev d;
  d.nPorts = 1;
  d.params = params;
  dk::Compiler c;
  dk::Runner r;
  r.devs = {d};
  r.fn = testDev;
  r.set(c.compile(net, FS));
  double in = 1.0, out = 0;
  r.step(&in, &out);
  EXPECT_TRUE(std::isnan(out));
  EXPECT_GT(r.stats.failures, 0);

  // The repaired value cannot be reached by a rank-one update from NaN: the compiler inverts anew.
  net.res[0].v = 1e3;
  r.set(c.compile(net, FS));
  EXPECT_EQ(c.fullCompiles, 2u);
  r.state.v.assign(1, 0.0);  // the owner discards the poisoned state
  r.state.vPrev.assign(1, 0.0);
  r.state.i.assign(1, 0.0);
  r.stats.failures = 0;
  r.step(&in, &out);
  EXPECT_NEAR(out, 1.0 / 3.0, 1e-9);
  EXPECT_EQ(r.stats.failures, 0);
}

TEST(Runner, IntegratorsFollowTheFirstPortVoltage) {
  // The port sees the input directly (the device draws nothing).
  dk::Net net;
  net.srcs.push_back({net.n("a"), 1e-3, 0});
  net.port("a", "0");
  double zero[2] = {0, 0};
  dk::Dev d;
  d.nPorts = 1;
  d.params = zero;
  d.integrate = true;
  d.nClip = 2;
  d.clipMax = {1e-5, 1.0};
  dk::Runner r;
  r.devs = {d};
  r.fn = testDev;
  dk::Compiler c;
  r.set(c.compile(net, FS));
  EXPECT_EQ(r.devs[0].halfT, 0.5 / FS);
  double in = 2.0;
  for (int k = 0; k < 48; ++k) r.step(&in, nullptr);
  // Trapezoid of a 0 -> 2 V step: 2 * 48 / FS - 1 / FS.
  EXPECT_NEAR(r.devs[0].integral, 95.0 / FS, 1e-9);
  EXPECT_EQ(r.devs[0].clip[0], 1e-5);
  EXPECT_NEAR(r.devs[0].clip[1], 95.0 / FS, 1e-9);
}

// The synthetic amplifier-sized circuit, installed and driven.
struct Amp {
  synth::Circuit c = synth::build();
  dk::Compiler comp;
  dk::Runner r;
  Amp() {
    r.devs = c.devs;
    r.fn = synth::devFn;
    r.groupOf = c.groups;
    r.set(comp.compile(c.net, FS));
  }
  void run(int n, double* out, int from = 0) {
    for (int k = from; k < from + n; ++k) {
      double in[4] = {0.8 * std::sin(0.05 * k), 10.0, 0.0, 0.0};
      r.step(in, out);
    }
  }
};

TEST(Runner, CopyContinuesBitIdentically) {
  Amp a;
  double oa[8], ob[8];
  a.run(500, oa);
  dk::Runner copy = a.r;
  for (int k = 500; k < 1500; ++k) {
    double in[4] = {0.8 * std::sin(0.05 * k), 10.0, 0.0, 0.0};
    a.r.step(in, oa);
    copy.step(in, ob);
    ASSERT_EQ(0, std::memcmp(oa, ob, sizeof oa)) << k;
  }
  EXPECT_EQ(a.r.stats.failures, 0);
}

TEST(Runner, RecompileKeepsStateAndContinuesWithoutAJump) {
  Amp a, b;
  double oa[8], ob[8];
  a.run(800, oa);
  b.run(800, ob);
  // b recompiles the same netlist (a rank-one compile with no change) and reinstalls it.
  b.r.set(b.comp.compile(b.c.net, FS));
  EXPECT_EQ(b.comp.rankOneCompiles, 1u);
  a.run(200, oa, 800);
  b.run(200, ob, 800);
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(oa[k], ob[k], 1e-6) << k;
  EXPECT_EQ(b.r.stats.failures, 0);
}

TEST(Runner, FirstStepAfterSetStartsAtTheKeptVoltages) {
  Fixture f;
  double in = 3.0, out;
  f.r.step(&in, &out);
  double const v = f.r.state.v[0];
  f.r.set(f.r.sys);
  EXPECT_EQ(f.r.state.vPrev[0], v);
  f.r.step(&in, &out);
  EXPECT_NEAR(out, 1.0, 1e-9);
  EXPECT_EQ(f.r.stats.iterations, 0);  // extrapolation from v, v gave v itself: already converged
}

TEST(Runner, LuModesAgreeWithTheDirectSolves) {
  struct Mode {
    bool always, perSample;
    int minSize;
  } const modes[] = {{true, false, 8}, {false, true, 1}};
  Amp ref;
  std::vector<double> yref;
  for (int k = 0; k < 2000; ++k) {
    double in[4] = {1.5 * std::sin(0.03 * k), 10.0, 0.0, 0.0}, out[8];
    ref.r.step(in, out);
    yref.insert(yref.end(), out, out + 8);
  }
  for (Mode const& m : modes) {
    Amp a;
    dk::LuMode& lu = std::get<dk::ReferenceSolver>(a.r.solver).lu;
    lu.always = m.always;
    lu.perSample = m.perSample;
    lu.minSize = m.minSize;
    double worst = 0;
    for (int k = 0; k < 2000; ++k) {
      double in[4] = {1.5 * std::sin(0.03 * k), 10.0, 0.0, 0.0}, out[8];
      a.r.step(in, out);
      for (int j = 0; j < 8; ++j) worst = std::max(worst, std::fabs(out[j] - yref[std::size_t(8 * k + j)]));
    }
    EXPECT_LT(worst, 1e-3) << m.always;
    EXPECT_EQ(a.r.stats.failures, 0);
    EXPECT_GT(lu.builds, 0u);
    if (m.always) {
      EXPECT_GT(lu.reuses, 0u);
    }
  }
}

TEST(Runner, GroupsCoverEveryPortOnceAndTheGlobalGroupAll) {
  Amp a;
  int const G = int(a.r.groupPorts.size()) - 1;
  EXPECT_EQ(G, 5);
  std::vector<int> seen(std::size_t(a.r.sys.np), 0);
  for (int g = 0; g < G; ++g)
    for (int q : a.r.groupPorts[std::size_t(g)]) ++seen[std::size_t(q)];
  for (int s : seen) EXPECT_EQ(s, 1);
  EXPECT_EQ(int(a.r.groupPorts[std::size_t(G)].size()), a.r.sys.np);
  EXPECT_EQ(a.r.groupDevs[std::size_t(G)].size(), a.r.devs.size());
}

}  // namespace
