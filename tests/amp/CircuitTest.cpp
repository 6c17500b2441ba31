// Netlist structure: devices and groups, sizes, inputs and outputs, where the topology changes, pot laws,
// switches, and that every component slot reaches the circuit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "amp/Circuit.h"
#include "amp/Devices.h"
#include "amp/Taper.h"
#include "dk/Compiler.h"

using namespace r318;

namespace {

Built build(Setting const& s = {}, Parts const& p = {}) {
  Built b;
  buildInto(b, p, s);
  return b;
}

// Value of the resistor between two named nodes (in either orientation); NaN if there is none.
double ohms(Built const& b, std::string const& a, std::string const& c) {
  auto id = [&](std::string const& n) { return n == "0" ? 0 : b.net.names.at(n); };
  std::int32_t ia = id(a), ic = id(c);
  for (dk::R2 const& r : b.net.res)
    if ((r.a == ia && r.b == ic) || (r.a == ic && r.b == ia)) return r.v;
  return std::nan("");
}

// All values the netlist carries, in order, for comparing two builds.
std::vector<double> values(Built const& b) {
  std::vector<double> v;
  for (auto const& r : b.net.res) v.push_back(r.v);
  for (auto const& c : b.net.caps) v.push_back(c.v);
  for (auto const& l : b.net.cpls) v.push_back(l.L.data[0]);
  for (auto const& s : b.net.srcs) v.push_back(s.rs);
  for (auto const& g : b.net.vcs) v.push_back(g.g);
  v.insert(v.end(), {b.clampRail, b.clampInput, b.clampReverb, b.diode[0], b.diode[1], b.diode[2], b.protection[0],
                     b.protection[1], b.protection[2], b.jfet[0], b.jfet[1], b.jfet[2]});
  return v;
}

}  // namespace

TEST(Circuit, FifteenDevicesInStageOrder) {
  Built b = build();
  std::vector<std::int32_t> kinds, firstPorts;
  for (dk::Dev const& d : b.devs) {
    kinds.push_back(d.kind);
    firstPorts.push_back(d.firstPort);
    EXPECT_EQ(d.params, b.block(d));
    EXPECT_FALSE(d.integrate);
  }
  EXPECT_EQ(kinds, (std::vector<std::int32_t>{3, 1, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 4, 0}));
  EXPECT_EQ(b.groups, (std::vector<std::int32_t>{0, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4}));
  // Every port belongs to exactly one device, in order; the JFET owns two.
  std::vector<std::int32_t> expectPorts{0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15};
  EXPECT_EQ(firstPorts, expectPorts);
  EXPECT_EQ(b.devs[7].nPorts, 2);
  EXPECT_EQ(b.jfetPort, 7);
  ASSERT_EQ(b.net.ports.size(), 16u);
  auto id = [&](char const* n) { return b.net.names.at(n); };
  EXPECT_EQ(b.net.ports[7].a, id("X"));
  EXPECT_EQ(b.net.ports[7].b, id("S"));
  EXPECT_EQ(b.net.ports[8].a, id("D"));
  EXPECT_EQ(b.net.ports[8].b, id("S"));
  EXPECT_EQ(b.net.ports[1].a, id("n1"));
  EXPECT_EQ(b.net.ports[1].b, id("i1n"));
  // Parameter blocks are copies of the component table.
  EXPECT_EQ(b.clampRail, 13.5);
  EXPECT_EQ(b.clampInput, 11.0);
  EXPECT_EQ(b.clampReverb, 17.0);
  EXPECT_EQ(b.jfet[1], -2.0);
}

TEST(Circuit, CopiesPointTheirDevicesAtTheirOwnBlocks) {
  Built a = build();
  Built b = a;
  Built c;
  c = a;
  for (Built const* x : {&b, &c})
    for (dk::Dev const& d : x->devs) EXPECT_EQ(d.params, x->block(d));
}

TEST(Circuit, SizesForEachJackAndTankModel) {
  struct Case {
    bool inputLow, tankLinear;
    std::size_t srcs;
    int inputs;
  };
  Built ref = build();
  for (Case c : {Case{false, false, 4, 4}, Case{true, false, 4, 4}, Case{false, true, 3, 3}, Case{true, true, 3, 3}}) {
    Setting s;
    s.inputLow = c.inputLow;
    s.tankLinear = c.tankLinear;
    Built b = build(s);
    EXPECT_EQ(b.net.count, ref.net.count - (c.tankLinear ? 1 : 0));
    EXPECT_EQ(b.net.res.size(), ref.net.res.size() + (c.inputLow ? 1 : 0));
    EXPECT_EQ(b.net.caps.size(), ref.net.caps.size());
    EXPECT_EQ(b.net.cpls.size(), 2u);
    EXPECT_EQ(b.net.ports.size(), 16u);
    EXPECT_EQ(b.net.outs.size(), 8u);
    EXPECT_EQ(b.net.vcs.size(), 13u);  // 12 op-amps with clamps and the EQ's band buffer
    ASSERT_EQ(b.net.srcs.size(), c.srcs);
    dk::Sys sys;
    dk::Branches branches;
    dk::Mat M;
    dk::compileHead(b.net, 48000, sys, branches, M);
    EXPECT_EQ(sys.nu, c.inputs);
    EXPECT_EQ(sys.nx, int(ref.net.caps.size()) + 2);
    EXPECT_EQ(b.net.names.count("Lb"), c.tankLinear ? 0u : 1u);
  }
  EXPECT_EQ(ref.net.count, 86);
}

TEST(Circuit, InputsAndOutputsInTheirOrder) {
  Built b = build();
  auto id = [&](char const* n) { return b.net.names.at(n); };
  struct S {
    char const* node;
    double rs;
    int in;
  };
  S const want[] = {{"in", 1000, 0}, {"vdd", 560, 1}, {"Lb", 0.001, 3}, {"Po", 200, 2}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(b.net.srcs[k].node, id(want[k].node)) << k;
    EXPECT_EQ(b.net.srcs[k].rs, want[k].rs) << k;
    EXPECT_EQ(b.net.srcs[k].in, want[k].in) << k;
  }
  char const* outs[8][2] = {{"g", "0"}, {"a1", "0"}, {"a2a", "0"}, {"a3", "0"},
                            {"X", "0"}, {"D", "0"},  {"v2", "0"},  {"Dt", "Lt"}};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(b.net.outs[k].a, id(outs[k][0])) << k;
    EXPECT_EQ(b.net.outs[k].b, std::string(outs[k][1]) == "0" ? 0 : id(outs[k][1])) << k;
  }
  // The inductors: drive coil to the back-EMF source, pickup coil behind its source.
  EXPECT_EQ(b.net.cpls[0].windings[0], std::make_pair(id("Lt"), id("Lb")));
  EXPECT_EQ(b.net.cpls[0].L.data[0], 0.024);
  EXPECT_EQ(b.net.cpls[1].windings[0], std::make_pair(id("Po"), id("Pt")));
  EXPECT_EQ(b.net.cpls[1].L.data[0], 0.357);
  Setting lin;
  lin.tankLinear = true;
  EXPECT_EQ(build(lin).net.cpls[0].windings[0].second, 0);
}

// Knobs, switches and the taper only change resistor values; the jack and the tank model change the topology.
TEST(Circuit, TopologyChangesOnlyWithTheJackAndTheTankModel) {
  Built const ref = build();
  auto same = [&](auto edit) {
    Setting s;
    edit(s);
    return dk::Compiler::sameTopo(ref.net, build(s).net);
  };
  EXPECT_TRUE(same([](Setting& s) {
    s.volumeA = 0, s.trebleA = 1, s.middleA = 0.2, s.bassA = 0.9, s.gainB = 1, s.masterB = 0;
    s.trebleB = 0.1, s.middleB = 1, s.bassB = 0, s.eqLevel = 1, s.eqQ = 0, s.eqFreq = 1, s.reverb = 1;
  }));
  EXPECT_TRUE(same([](Setting& s) { s.fatA = s.brightA = s.fatB = s.brightB = true; }));
  EXPECT_TRUE(same([](Setting& s) { s.channelB = true; }));
  EXPECT_TRUE(same([](Setting& s) { s.taper = TAPER_LINEAR; }));
  EXPECT_TRUE(same([](Setting& s) { s.tankDrive = 9; }));
  EXPECT_FALSE(same([](Setting& s) { s.inputLow = true; }));
  EXPECT_FALSE(same([](Setting& s) { s.tankLinear = true; }));
  // Building is deterministic.
  EXPECT_EQ(values(ref), values(build()));
  EXPECT_EQ(ref.net.names, build().net.names);
}

TEST(Circuit, PotLaws) {
  for (std::int32_t law : {TAPER_LOG15, TAPER_LOG10, TAPER_LINEAR}) {
    EXPECT_EQ(potTaper(0, law), 0.0);
    EXPECT_EQ(potTaper(1, law), 1.0);
    EXPECT_EQ(potTaper(-0.5, law), 0.0);
    EXPECT_EQ(potTaper(1.5, law), 1.0);
    EXPECT_EQ(potTaper(std::nan(""), law), 0.0);
    double prev = 0;
    for (double x = 0.05; x < 1; x += 0.05) {
      EXPECT_GT(potTaper(x, law), prev);
      prev = potTaper(x, law);
    }
  }
  EXPECT_NEAR(potTaper(0.5, TAPER_LOG15), 0.15, 1e-12);
  EXPECT_NEAR(potTaper(0.5, TAPER_LOG10), 0.1, 1e-12);
  EXPECT_EQ(potTaper(0.5, TAPER_LINEAR), 0.5);
}

TEST(Circuit, PotLegsAtTheEndsOfTravel) {
  struct Case {
    char const* top;
    char const* wiper;
    char const* bottom;
    double R;
    double Setting::*knob;
  };
  Case const pots[] = {{"V", "vw", "0", 25000, &Setting::volumeA},     {"Vb", "gw", "0", 25000, &Setting::gainB},
                       {"Mt", "mw", "0", 25000, &Setting::masterB},    {"Ta", "twa", "Tba", 25000, &Setting::trebleA},
                       {"Tb", "twb", "Tbb", 25000, &Setting::trebleB}, {"rvt", "rvw", "0", 25000, &Setting::reverb}};
  for (Case const& c : pots) {
    for (double x : {0.0, 1.0}) {
      Setting s;
      s.*c.knob = x;
      Built b = build(s);
      EXPECT_EQ(ohms(b, c.top, c.wiper), x == 0 ? c.R : 1.0) << c.top << " at " << x;
      EXPECT_EQ(ohms(b, c.wiper, c.bottom), x == 0 ? 1.0 : c.R) << c.top << " at " << x;
    }
  }
  // Variable resistors: bass and middle of both stacks.
  Setting s;
  s.bassA = s.middleB = 0;
  s.middleA = s.bassB = 1;
  Built b = build(s);
  EXPECT_EQ(ohms(b, "Tba", "Mba"), 1.0);
  EXPECT_EQ(ohms(b, "Mba", "0"), 1000.0);
  EXPECT_EQ(ohms(b, "Tbb", "Mbb"), 25000.0);
  EXPECT_EQ(ohms(b, "Mbb", "0"), 1.0);
  // EQ Q: knob up moves the wiper to "qb"; level pot linear.
  s = Setting{};
  s.eqQ = 1;
  s.eqLevel = 0;
  b = build(s);
  EXPECT_EQ(ohms(b, "qt", "qw"), 50000.0);
  EXPECT_EQ(ohms(b, "qw", "qb"), 1.0);
  EXPECT_EQ(ohms(b, "j1", "lw"), 1.0);
  EXPECT_EQ(ohms(b, "lw", "j2"), 50000.0);
}

TEST(Circuit, SwitchesAndChannelSelection) {
  Setting a;
  Built ba = build(a);
  EXPECT_EQ(ohms(ba, "A0", "A1"), 0.001);
  EXPECT_EQ(ohms(ba, "mw", "A1"), 1e8);
  EXPECT_EQ(ohms(ba,
                 "P"
                 "a",
                 "Ta"),
            1e8);
  EXPECT_EQ(ohms(ba, "Bc", "vw"), 1e8);
  // The clipper node carries its 100k bias and, while channel A plays, the 500-ohm mute.
  std::vector<double> loads;
  for (dk::R2 const& r : ba.net.res)
    if (r.a == ba.net.names.at("X") && r.b == 0) loads.push_back(r.v);
  EXPECT_EQ(loads, (std::vector<double>{100000, 500}));

  Setting b;
  b.channelB = b.fatA = b.brightB = true;
  Built bb = build(b);
  EXPECT_EQ(ohms(bb, "A0", "A1"), 1e8);
  EXPECT_EQ(ohms(bb, "mw", "A1"), 0.001);
  EXPECT_EQ(ohms(bb, "Pa", "Ta"), 0.001);
  EXPECT_EQ(ohms(bb, "Pb", "Tb"), 1e8);
  EXPECT_EQ(ohms(bb, "Bcb", "gw"), 0.001);
  loads.clear();
  for (dk::R2 const& r : bb.net.res)
    if (r.a == bb.net.names.at("X") && r.b == 0) loads.push_back(r.v);
  EXPECT_EQ(loads, (std::vector<double>{100000, 1e9}));
  // LOW jack: 47k series and 15k to ground.
  Setting low;
  low.inputLow = true;
  Built bl = build(low);
  EXPECT_EQ(ohms(bl, "in", "n0"), 47000.0);
  EXPECT_EQ(ohms(bl, "n0", "0"), 15000.0);
  EXPECT_EQ(ohms(ba, "in", "n0"), 15000.0);
}

// The table is one long initializer: a value left out or doubled shifts every later slot without a compile
// error. The first and last slot of every block pin the positions.
TEST(Circuit, ComponentTableKeepsEverySlotInPlace) {
  struct Slot {
    int k;
    double v;
  };
  Slot const landmarks[] = {{0, 1000},    {1, 15000},   {10, 2.2e-10}, {11, 2.7e-9}, {25, 1000},    {26, 4.7e-6},
                            {39, 100000}, {40, 1e-7},   {51, 25000},   {52, 100000}, {53, 2200},    {60, 2.2e-9},
                            {77, 47000},  {78, 10000},  {90, 100000},  {91, 2200},   {95, 100000},  {96, 10000},
                            {100, 17.0},  {101, 2},     {107, 100},    {124, 2.0},   {125, 2.5e-9}, {129, 0.02},
                            {130, 15.0},  {131, 1.8e6}, {135, 105},    {139, 4.0}};
  Parts const p;
  for (Slot s : landmarks) EXPECT_EQ(p[s.k], s.v) << "P" << s.k;
  EXPECT_EQ(p.integer(101), 2);
  EXPECT_EQ(p.integer(107), 100);
}

// A slot that is read into the wrong element leaves another slot unread: every slot of the circuit must
// change the netlist when it changes.
TEST(Circuit, EveryComponentSlotReachesTheNetlist) {
  Setting high, low, eqLow, eqHigh;
  low.inputLow = true;
  eqLow.eqFreq = 0;   // the frequency pot's limit is reached here when it is made smaller
  eqHigh.eqFreq = 1;  // and the fixed part shows here when it is made larger
  std::vector<int> slots;
  for (int k = 0; k <= 100; ++k) slots.push_back(k);
  for (int k = 125; k <= 129; ++k) slots.push_back(k);
  for (int k : slots) {
    Parts p;
    p[k] *= 1.37;
    if (k == 85) p[k] = 30000;
    bool changed = false;
    for (Setting const* s : {&high, &low, &eqLow, &eqHigh})
      changed = changed || values(build(*s, p)) != values(build(*s));
    EXPECT_TRUE(changed) << "P" << k;
  }
}

TEST(Circuit, BothToneStacksShareTheirComponents) {
  Built b = build();
  for (auto [x, y] : {std::pair{"a1", "Na"}, {"i2pa", "0"}, {"a2a", "i2na"}, {"i2na", "0"}, {"Pa", "0"}}) {
    std::string xb = x, yb = y;
    if (xb.back() == 'a' && xb != "a1") xb.back() = 'b';
    if (yb.back() == 'a') yb.back() = 'b';
    EXPECT_EQ(ohms(b, x, y), ohms(b, xb, yb)) << x << "-" << y;
  }
}

TEST(Circuit, EqCentreBreakpoints) {
  double const K[] = {0, 0.28, 0.5, 0.72, 1}, F[] = {100, 200, 500, 1000, 5000};
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(eqCentre(K[k]), F[k], 1e-9 * F[k]);
  EXPECT_NEAR(eqCentre(0.14), std::sqrt(100.0 * 200.0), 1e-9);  // logarithmic inside a segment
  EXPECT_EQ(eqCentre(-1), eqCentre(0));
  EXPECT_EQ(eqCentre(2), eqCentre(1));
  // Frequency-setting resistors 1 / (2π · f · sqrt(C1 · C2)): about 49.6k + 1k at 100 Hz, 12 + 1k at 5 kHz.
  for (auto [x, rf] : {std::pair{0.0, 50582.76}, {1.0, 1011.655}}) {
    Setting s;
    s.eqFreq = x;
    EXPECT_NEAR(ohms(build(s), "hp", "b1"), rf, 0.01);
    EXPECT_NEAR(ohms(build(s), "bp", "b2"), rf, 0.01);
  }
}
