// The fast engine against the reference engine on small clippers whose devices have a dead zone: equal results,
// no evaluations of a device while its voltage stays inside the zone, and coupled groups solved every sample.
#include "dk/Compiler.h"
#include "dk/Runner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <variant>
#include <utility>
#include <vector>

namespace {

int evaluations = 0;

// A soft clamp with an exact dead zone: no current for |v| < 1, 1 S beyond.
void deadZone(dk::Dev const&, double const* v, double* i, double* jac) {
  ++evaluations;
  double const over = std::fabs(v[0]) - 1.0;
  i[0] = over > 0 ? std::copysign(over, v[0]) : 0.0;
  jac[0] = over > 0 ? 1.0 : 0.0;
}

bool deadZoneQuiet(dk::Dev const&, double& low, double& high) {
  low = -1.0;
  high = 1.0;
  return true;
}

// The same clamp leaking a negligible 1 pS inside its zone, which its quiet interval lets the circuit neglect.
void leakyDeadZone(dk::Dev const& d, double const* v, double* i, double* jac) {
  deadZone(d, v, i, jac);
  if (std::fabs(v[0]) < 1.0) {
    i[0] = 1e-12 * v[0];
    jac[0] = 1e-12;
  }
}

// A runner at 48 kHz for the netlist with these devices in these groups, their quiet zone deadZoneQuiet's.
dk::Runner runnerOf(dk::Net const& net, std::vector<dk::Dev> devs, std::vector<std::int32_t> groups, dk::DevFn law,
                    dk::Engine engine) {
  dk::Runner r;
  r.devs = std::move(devs);
  r.groupOf = std::move(groups);
  r.fn = law;
  r.useEngine(engine, deadZoneQuiet);
  dk::Compiler c;
  r.set(c.compile(net, 48000));
  return r;
}

// Src (rs 1k) into "a", 10 nF to ground, the device across "a"; output V(a).
dk::Runner clipper(dk::Engine engine, dk::DevFn law = deadZone) {
  dk::Net net;
  net.srcs.push_back({net.n("a"), 1e3, 0});
  net.c("a", "0", 1e-8);
  net.port("a", "0");
  net.out("a", "0");
  dk::Dev d;
  d.nPorts = 1;
  return runnerOf(net, {d}, {0}, law, engine);
}

TEST(FastEngine, MatchesTheReferenceAndSkipsQuietDevices) {
  dk::Runner ref = clipper(dk::Engine::reference), fast = clipper(dk::Engine::fast);
  int quietEvaluations = 0, quietSamples = 0;
  for (int n = 0; n < 4800; ++n) {
    // 0.5 V for the first half, then 3 V: the device wakes and clips.
    double const in = (n < 2400 ? 0.5 : 3.0) * std::sin(2 * M_PI * 500 * n / 48000.0);
    double yr = 0, yf = 0;
    ref.step(&in, &yr);
    int const before = evaluations;
    fast.step(&in, &yf);
    if (n > 10 && n < 2400) {
      quietEvaluations += evaluations - before;
      ++quietSamples;
    }
    ASSERT_NEAR(yf, yr, 1e-9) << "sample " << n;
  }
  EXPECT_EQ(quietEvaluations, 0) << "over " << quietSamples << " quiet samples";
  EXPECT_EQ(fast.stats.failures, 0);
  EXPECT_EQ(ref.stats.failures, 0);
}

// A device quiet with a current it may neglect: its current counts as zero from the sample it turns quiet, so
// that the outputs and the next samples' prediction agree; it wakes as the exact one does.
TEST(FastEngine, NeglectedCurrentsCountAsZeroWhileQuiet) {
  dk::Runner ref = clipper(dk::Engine::reference, leakyDeadZone), fast = clipper(dk::Engine::fast, leakyDeadZone);
  int quietSamples = 0;
  for (int n = 0; n < 4800; ++n) {
    double const in = (n < 2400 ? 0.5 : 3.0) * std::sin(2 * M_PI * 500 * n / 48000.0);
    double yr = 0, yf = 0;
    ref.step(&in, &yr);
    fast.step(&in, &yf);
    ASSERT_NEAR(yf, yr, 1e-8) << "sample " << n;
    if (std::get<dk::FastSolver>(fast.solver).quietSet.quiet[0]) {
      ASSERT_EQ(fast.state.i[0], 0.0) << "sample " << n;
      ++quietSamples;
    }
  }
  EXPECT_GT(quietSamples, 2000);
  EXPECT_EQ(fast.stats.failures, 0);
}

// Src (rs 1k) into "a", a clamp at "a" (group 0), 100 ohm on to "b", a clamp at "b" (group 1), 10 nF at each
// node; output V(a). The groups are strongly coupled: a step of the second moves the first's residual.
dk::Runner coupledClamps(dk::Engine engine) {
  dk::Net net;
  net.srcs.push_back({net.n("a"), 1e3, 0});
  net.c("a", "0", 1e-8);
  net.r("a", "b", 100);
  net.c("b", "0", 1e-8);
  net.port("a", "0");
  net.port("b", "0");
  net.out("a", "0");
  dk::Dev first, second;
  first.nPorts = second.nPorts = 1;
  second.firstPort = 1;
  return runnerOf(net, {first, second}, {0, 1}, deadZone, engine);
}

// The fast engine's sweeps revisit a group only when another group's step has touched it since it was solved:
// every sample must still end with every port within tol, and with what the reference engine's full sweeps give.
TEST(FastEngine, CoupledGroupsEndEverySampleSolved) {
  dk::Runner ref = coupledClamps(dk::Engine::reference), fast = coupledClamps(dk::Engine::fast);
  ASSERT_EQ(fast.stageGroups, 2);
  int bothBusy = 0;
  for (int n = 0; n < 2400; ++n) {
    double const in = 4.0 * std::sin(2 * M_PI * 700 * n / 48000.0);
    double yr = 0, yf = 0;
    ref.step(&in, &yr);
    fast.step(&in, &yf);
    for (int q = 0; q < fast.sys.np; ++q)
      ASSERT_LT(std::fabs(fast.state.v[q] - fast.pred[q]), dk::Runner::TOL) << "sample " << n << ", port " << q;
    ASSERT_NEAR(yf, yr, 1e-9) << "sample " << n;
    if (std::get<dk::FastSolver>(fast.solver).quietSet.busyCount == 2) ++bothBusy;
  }
  EXPECT_GT(bothBusy, 600);
  EXPECT_EQ(fast.stats.failures, 0);
}

}  // namespace
