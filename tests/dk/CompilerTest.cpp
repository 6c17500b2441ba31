#include "dk/Compiler.h"

#include "tests/dk/Synthetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double FS = 48000.0;

TEST(Compiler, SmallCircuitsGiveTheirClosedForms) {
  dk::Compiler comp;
  {
    // Port across R to ground: a device current from node 1 to ground lowers the port voltage by R per A.
    dk::Net net;
    net.r("1", "0", 470.0);
    net.port("1", "0");
    dk::Sys s = comp.compile(net, FS);
    ASSERT_TRUE(s.ready);
    EXPECT_EQ(s.nx, 0);
    EXPECT_EQ(s.Hxx.rows * s.Hxx.cols + s.Hpx.cols + s.Hyx.rows, 0);
    EXPECT_DOUBLE_EQ(s.Hpi(0, 0), -470.0);
  }
  {
    // Divider: Src rs into R, output across R.
    dk::Net net;
    net.srcs.push_back({net.n("1"), 1000.0, 0});
    net.r("1", "0", 3000.0);
    net.out("1", "0");
    dk::Sys s = comp.compile(net, FS);
    ASSERT_TRUE(s.ready);
    EXPECT_EQ(s.nu, 1);
    EXPECT_NEAR(s.Hyu(0, 0), 0.75, 1e-15);
  }
  {
    // A node seen only by a VC's controlling terminal gets the diagonal fill and compiles.
    dk::Net net;
    net.r("o", "0", 100.0);
    net.vcs.push_back({0, net.n("o"), net.n("ctl"), 0, 1e-3});
    net.out("o", "0");
    dk::Sys s = comp.compile(net, FS);
    EXPECT_TRUE(s.ready);
    EXPECT_EQ(s.nn, 2);
  }
  {
    // Input-driven current source g u from a to ground into a resistor: V = -g R u.
    dk::Net net;
    net.r("a", "0", 200.0);
    net.isrcs.push_back({net.n("a"), 0, 2, 0.01});
    net.out("a", "0");
    dk::Sys s = comp.compile(net, FS);
    ASSERT_EQ(s.nu, 3);
    EXPECT_NEAR(s.Hyu(0, 2), -2.0, 1e-14);
  }
}

TEST(Compiler, StatesFollowCapacitorsThenWindings) {
  dk::Net net;
  dk::Mat L(2, 2);
  L.data = {1.0, 0.5, 0.5, 2.0};
  net.r("a", "0", 1e3);
  net.c("a", "b", 1e-6);
  net.coupled({{"a", "0"}, {"b", "0"}}, L);
  net.c("b", "0", 2e-6);
  dk::Compiler comp;
  dk::Sys s = comp.compile(net, FS);
  ASSERT_TRUE(s.ready);
  EXPECT_EQ(s.nx, 4);
  EXPECT_EQ(s.nc, 2);
  EXPECT_EQ(s.lStart, (std::vector<std::int32_t>{2}));
  EXPECT_DOUBLE_EQ(s.gc[0], 2e-6 * FS * 2 / 2 * 1.0);
  EXPECT_DOUBLE_EQ(s.gc[1], 4e-6 * FS);
  // Gamma = (T / 2) L^-1, L^-1 = [[2, -0.5], [-0.5, 1]] / 1.75.
  ASSERT_EQ(s.gl.size(), 1u);
  double const h = 0.5 / FS / 1.75;
  EXPECT_NEAR(s.gl[0](0, 0), 2 * h, 1e-20);
  EXPECT_NEAR(s.gl[0](0, 1), -0.5 * h, 1e-20);
}

TEST(Compiler, BadInputIsReportedByFlags) {
  dk::Compiler comp;
  {
    // Floating pair: singular nodal matrix, no transfer matrices, cache invalid.
    dk::Net net;
    net.r("a", "b", 1.0);
    net.out("a", "b");
    dk::Sys s = comp.compile(net, FS);
    EXPECT_FALSE(s.ready);
    EXPECT_TRUE(s.Hyx.data.empty());
    EXPECT_FALSE(comp.valid);
  }
  {
    // Singular inductance matrix: rejected the same way.
    dk::Net net;
    dk::Mat L(2, 2);
    L.data = {1, 1, 1, 1};
    net.r("a", "0", 1.0);
    net.coupled({{"a", "0"}, {"b", "0"}}, L);
    EXPECT_FALSE(comp.compile(net, FS).ready);
  }
  {
    dk::Net empty;
    dk::Sys s = comp.compile(empty, FS);
    EXPECT_TRUE(s.ready);
    EXPECT_EQ(s.nn + s.nx + s.np + s.ny, 0);
  }
}

// Relative distance of two matrices, scaled by the larger's largest element.
double relDiff(dk::Mat const& a, dk::Mat const& b) {
  EXPECT_EQ(a.rows, b.rows);
  EXPECT_EQ(a.cols, b.cols);
  double scale = 0, diff = 0;
  for (std::size_t k = 0; k < a.data.size(); ++k) {
    scale = std::max({scale, std::fabs(a.data[k]), std::fabs(b.data[k])});
    diff = std::max(diff, std::fabs(a.data[k] - b.data[k]));
  }
  return scale > 0 ? diff / scale : diff;
}

void expectSameSystem(dk::Sys const& a, dk::Sys const& b, double tol) {
  dk::Mat const dk::Sys::*const all[] = {&dk::Sys::Hxx, &dk::Sys::Hxu, &dk::Sys::Hxi, &dk::Sys::Hpx, &dk::Sys::Hpu,
                                         &dk::Sys::Hpi, &dk::Sys::Hyx, &dk::Sys::Hyu, &dk::Sys::Hyi};
  for (auto m : all) EXPECT_LT(relDiff(a.*m, b.*m), tol);
}

TEST(Compiler, RankOneUpdatesMatchFullCompilesOverSixteenPotMoves) {
  dk::Compiler inc;
  std::vector<double> pot(5, 0.5);
  inc.compile(synth::build(pot).net, FS);
  ASSERT_EQ(inc.fullCompiles, 1u);
  for (int move = 1; move <= 16; ++move) {
    pot[std::size_t(move % 5)] = 0.05 + 0.9 * std::fmod(0.37 * move, 1.0);
    if (move % 4 == 0) pot[std::size_t((move + 2) % 5)] = 0.1 * (move % 7);
    dk::Net const net = synth::build(pot).net;
    dk::Sys const fast = inc.compile(net, FS);
    dk::Compiler fresh;
    dk::Sys const full = fresh.compile(net, FS);
    ASSERT_TRUE(fast.ready);
    EXPECT_EQ(inc.rankOneCompiles, std::uint64_t(move)) << move;
    EXPECT_EQ(inc.updates, move);
    expectSameSystem(fast, full, 1e-9);
  }
  // The 17th eligible compile inverts in full.
  inc.compile(synth::build(pot).net, FS);
  EXPECT_EQ(inc.fullCompiles, 2u);
  EXPECT_EQ(inc.updates, 0);
}

TEST(Compiler, SameNetlistTwiceKeepsTheInverse) {
  dk::Compiler comp;
  dk::Net const net = synth::build().net;
  comp.compile(net, FS);
  dk::Mat const inv = comp.inv;
  comp.compile(net, FS);
  EXPECT_EQ(comp.updates, 1);
  EXPECT_EQ(comp.fullCompiles, 1u);
  EXPECT_EQ(comp.inv.data, inv.data);
}

TEST(Compiler, FallbacksTakeTheFullPath) {
  struct Case {
    char const* what;
    void (*edit)(dk::Net&, std::vector<int> const& legs);
    double rate;
    bool rankOne;
  } const cases[] = {
      {"1k to 2k pot leg",
       [](dk::Net& n, auto const& l) { n.res[std::size_t(l[0])].v = 2 * n.res[std::size_t(l[0])].v; }, FS, true},
      {"leg below 10 ohm", [](dk::Net& n, auto const& l) { n.res[std::size_t(l[0])].v = 5.0; }, FS, false},
      {"thirteen changes",
       [](dk::Net& n, auto const&) {
         for (int k = 0; k < 13; ++k) n.res[std::size_t(k)].v *= 1.5;
       },
       FS, false},
      {"twelve changes",
       [](dk::Net& n, auto const&) {
         for (int k = 0; k < 12; ++k) n.res[std::size_t(k)].v *= 1.5;
       },
       FS, true},
      {"another rate", [](dk::Net&, auto const&) {}, 2 * FS, false},
      {"NaN value",
       [](dk::Net& n, auto const& l) { n.res[std::size_t(l[0])].v = std::numeric_limits<double>::quiet_NaN(); }, FS,
       false},
      {"capacitor value", [](dk::Net& n, auto const&) { n.caps[0].v *= 2; }, FS, false},
  };
  for (Case const& c : cases) {
    synth::Circuit circ = synth::build();
    dk::Compiler comp;
    comp.compile(circ.net, FS);
    c.edit(circ.net, circ.potLegs);
    dk::Sys const s = comp.compile(circ.net, c.rate);
    EXPECT_EQ(comp.rankOneCompiles, c.rankOne ? 1u : 0u) << c.what;
    EXPECT_EQ(comp.fullCompiles, c.rankOne ? 1u : 2u) << c.what;
    if (c.rankOne) {
      dk::Compiler fresh;
      expectSameSystem(s, fresh.compile(circ.net, c.rate), 1e-9);
    }
  }
}

TEST(Compiler, SameTopoComparesEverythingButResistorValues) {
  dk::Net const base = synth::build().net;
  EXPECT_TRUE(dk::Compiler::sameTopo(base, base));
  std::vector<void (*)(dk::Net&)> const changes = {
      [](dk::Net& n) { n.res[0].b = n.res[0].a; },
      [](dk::Net& n) { n.caps[3].v += 1e-12; },
      [](dk::Net& n) { n.srcs[0].rs = 1; },
      [](dk::Net& n) { n.vcs[0].g = 2; },
      [](dk::Net& n) { n.ports[0].b = n.ports[0].a; },
      [](dk::Net& n) { n.outs.pop_back(); },
      [](dk::Net& n) { n.cpls[0].L.data[0] = 1; },
      [](dk::Net& n) { n.isrcs.push_back({}); },
      [](dk::Net& n) { n.n("extra"); },
  };
  for (std::size_t k = 0; k < changes.size(); ++k) {
    dk::Net other = base;
    changes[k](other);
    EXPECT_FALSE(dk::Compiler::sameTopo(base, other)) << k;
  }
  dk::Net values = base;
  values.res[5].v *= 3;
  EXPECT_TRUE(dk::Compiler::sameTopo(base, values));
}

TEST(Compiler, RecoversAfterAFailedInversion) {
  dk::Compiler comp;
  dk::Net bad;
  bad.r("a", "b", 1.0);
  comp.compile(bad, FS);
  EXPECT_FALSE(comp.valid);
  dk::Net good = synth::build().net;
  EXPECT_TRUE(comp.compile(good, FS).ready);
  EXPECT_TRUE(comp.valid);
  EXPECT_EQ(comp.fullCompiles, 1u);
}

}  // namespace
