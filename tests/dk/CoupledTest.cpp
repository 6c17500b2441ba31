// A circuit compiled in parts against the same circuit compiled at once: same solution to rounding, through
// nonlinear devices in every part, recompiles by rank-one updates, copies, and no allocation per sample.
#include "dk/Compiler.h"
#include "dk/Coupled.h"
#include "dk/CoupledCompiler.h"
#include "dk/Runner.h"

#include "tests/dk/AllocationCounter.h"
#include "tests/dk/Synthetic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double FS = 96000.0;

// The synthetic amplifier cut at its stages: an element belongs to the stage named by the first digit of its
// first node that is not ground; the input to stage 0, the supply and the inductive load to a part of their
// own. Its global feedback resistor and the supply's drain resistors make interfaces that skip stages.
dk::Partition stagesOf(dk::Net const& net) {
  std::vector<std::string> name(std::size_t(net.count) + 1);
  for (auto const& [n, k] : net.names) name[std::size_t(k)] = n;
  auto partOfNode = [&](std::int32_t node) {
    std::string const& s = name[std::size_t(node)];
    if (s.rfind("vcc", 0) == 0 || s.rfind("ind", 0) == 0) return 5;
    auto const digit = std::find_if(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    return digit == s.end() ? 0 : *digit - '0';
  };
  auto partOf = [&](std::initializer_list<std::int32_t> nodes) {
    for (std::int32_t const n : nodes)
      if (n > 0) return partOfNode(n);
    return 0;
  };
  dk::Partition p;
  p.count = 6;
  for (auto const& r : net.res) p.res.push_back(partOf({r.a, r.b}));
  for (auto const& c : net.caps) p.caps.push_back(partOf({c.a, c.b}));
  for (auto const& g : net.cpls) p.cpls.push_back(partOf({g.windings[0].first, g.windings[0].second}));
  for (auto const& s : net.srcs) p.srcs.push_back(partOf({s.node}));
  for (auto const& q : net.ports) p.ports.push_back(partOf({q.a, q.b}));
  for (auto const& v : net.vcs) p.vcs.push_back(partOf({v.a, v.b}));
  for (auto const& s : net.isrcs) p.isrcs.push_back(partOf({s.a, s.b}));
  return p;
}

dk::Runner runnerFor(synth::Circuit const& c, dk::Sys const& s, dk::Engine engine) {
  dk::Runner r;
  r.devs = c.devs;
  r.fn = synth::devFn;
  r.groupOf = c.groups;
  r.useEngine(engine);
  r.set(s);
  return r;
}

// Hard enough that every stage's diodes, clamps and FETs conduct.
void inputsAt(int k, double* in) {
  in[0] = 1.5 * std::sin(0.031 * k) + 0.4 * std::sin(0.17 * k);
  in[1] = 10.0;
  in[2] = 0.3 * std::sin(0.011 * k);
  in[3] = 0.1 * std::cos(0.023 * k);
}

// The banded product against plain row sums, for heights that end on a whole block, a block of four and a
// padded one, blocks grown to twelve and sixteen rows and neighbours that read different columns, and spans with
// odd and even widths (up to twelve columns) whose edge columns are zero. The wide versions fuse their
// multiply-adds, so the bound is on the rounding of a row's sum of magnitudes, not on the bits. Each shape alone,
// and all of them appended to one product, whose blocks then start on cache lines with zeros in between.
TEST(Banded, ProductMatchesRowSumsToRounding) {
  using Spans = dk::Banded::Spans;
  struct Shape {
    int rows;
    dk::Banded::Spans spans;
    bool lowerRowsNarrower = false;  // rows from the ninth on leave their second column zero too
  };
  std::vector<Shape> const shapes = {
      {8, {{{0, 5}, {0, 2}, {3, 1}, {0, 0}}}},   {12, {{{1, 7}, {0, 0}, {0, 4}, {2, 3}}}},
      {13, {{{0, 1}, {1, 6}, {0, 9}, {4, 2}}}},  {13, {{{0, 3}, {1, 6}, {0, 9}, {4, 2}}}, true},
      {16, {{{0, 12}, {0, 0}, {2, 5}, {0, 0}}}}, {3, {{{2, 4}, {0, 3}, {0, 0}, {0, 1}}}},
  };
  std::vector<double> src[dk::Banded::SOURCES];
  for (int k = 0; k < dk::Banded::SOURCES; ++k)
    for (int j = 0; j < 16; ++j) src[k].push_back(std::sin(1.3 * j + k) * std::pow(10.0, (j % 5) - 2));
  dk::Banded all;  // every shape after the other: each block's entries start on a cache line
  std::vector<std::pair<dk::Mat, int>> appended;  // a shape's matrix and its first row in `all`
  auto expectRowSums = [&](dk::Mat const& m, Spans const& spans, std::vector<double> const& out, int first) {
    for (int r = 0; r < m.rows; ++r) {
      double sum = 0, magnitude = 0;
      int c = 0;
      for (int k = 0; k < dk::Banded::SOURCES; ++k)
        for (int j = 0; j < spans[std::size_t(k)].count; ++j, ++c) {
          double const term = m(r, c) * src[k][std::size_t(spans[std::size_t(k)].first + j)];
          sum += term;
          magnitude += std::fabs(term);
        }
      EXPECT_NEAR(out[std::size_t(first + r)], sum, 1e-14 * magnitude) << m.rows << " rows, row " << r;
    }
  };
  for (Shape const& shape : shapes) {
    int cols = 0;
    for (auto const& span : shape.spans) cols += span.count;
    dk::Mat m(shape.rows, cols);
    for (int r = 0; r < shape.rows; ++r)
      for (int c = shape.lowerRowsNarrower && r >= 8 ? 2 : 1; c + 1 < cols; ++c)  // edge columns stay zero
        m(r, c) = std::cos(0.7 * r + 2.1 * c) * std::pow(10.0, (r + c) % 7 - 3);
    dk::Banded b;
    b.append(m, shape.spans);
    std::vector<double> out(std::size_t(b.rows()), -1.0);
    b.apply({src[0].data(), src[1].data(), src[2].data(), src[3].data()}, out.data());
    expectRowSums(m, shape.spans, out, 0);
    appended.emplace_back(m, all.rows());
    all.append(m, shape.spans);
  }
  std::vector<double> out(std::size_t(all.rows()), -1.0);
  all.apply({src[0].data(), src[1].data(), src[2].data(), src[3].data()}, out.data());
  for (std::size_t k = 0; k < shapes.size(); ++k)
    expectRowSums(appended[k].first, shapes[k].spans, out, appended[k].second);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(all.a.data()) % dk::CACHE_LINE, 0u);
  for (dk::Banded::Block const& block : all.blocks) EXPECT_EQ(block.first * sizeof(double) % dk::CACHE_LINE, 0u);
}

TEST(Coupled, PartsGiveTheWholeCircuitsSolution) {
  synth::Circuit const c = synth::build();
  dk::Compiler whole;
  dk::CoupledCompiler parts;
  dk::Sys const w = whole.compile(c.net, FS);
  dk::Sys const p = parts.compile(c.net, stagesOf(c.net), FS);
  ASSERT_TRUE(p.ready);
  ASSERT_GE(p.coupled.nw, 8);
  // The effective port-current matrix is the whole circuit's.
  double hmax = 0;
  for (double const h : w.Hpi.data) hmax = std::max(hmax, std::fabs(h));
  for (int a = 0; a < w.np; ++a)
    for (int b = 0; b < w.np; ++b) ASSERT_NEAR(p.Hpi(a, b), w.Hpi(a, b), 1e-11 * hmax) << a << ", " << b;

  for (dk::Engine const engine : {dk::Engine::reference, dk::Engine::fast}) {
    dk::Runner rw = runnerFor(c, w, engine), rp = runnerFor(c, p, engine);
    rw.probeCaps = rp.probeCaps = {0, w.nc / 2, w.nc - 1};  // capacitor currents, from either form
    double in[4], ow[8], op[8], peak = 0, worst = 0;
    for (int k = 0; k < 4000; ++k) {
      inputsAt(k, in);
      rw.step(in, ow);
      rp.step(in, op);
      for (int y = 0; y < 8; ++y) {
        peak = std::max(peak, std::fabs(ow[y]));
        worst = std::max(worst, std::fabs(op[y] - ow[y]));
      }
      for (int s = 0; s < w.nx; ++s)
        ASSERT_NEAR(rp.branchVoltage(s), rw.branchVoltage(s), 1e-7) << "state " << s << " at " << k;
      for (std::size_t q = 0; q < rw.probeI.size(); ++q)
        ASSERT_NEAR(rp.probeI[q], rw.probeI[q], 1e-9) << "probe " << q << " at " << k;
    }
    EXPECT_LT(worst, 1e-10 * peak);
    EXPECT_GT(peak, 1.0);
    EXPECT_EQ(rp.stats.failures, rw.stats.failures);
  }
}

TEST(Coupled, RecompilesByRankOneAndCopiesContinueExactly) {
  synth::Circuit const c = synth::build();
  dk::Partition const stages = stagesOf(c.net);
  dk::CoupledCompiler parts;
  dk::Runner r = runnerFor(c, parts.compile(c.net, stages, FS), dk::Engine::fast);
  double in[4], out[8], copied[8];
  for (int k = 0; k < 500; ++k) {
    inputsAt(k, in);
    r.step(in, out);
  }
  // Turning pots changes resistors only: each part updates by rank one, and equals a fresh full compile.
  synth::Circuit const turned = synth::build({0.2, 0.7, 0.5, 0.9, 0.1});
  std::uint64_t const full = parts.fullCompiles();
  dk::Sys const updated = parts.compile(turned.net, stages, FS);
  EXPECT_EQ(parts.fullCompiles(), full);
  EXPECT_GT(parts.rankOneCompiles(), 0u);
  dk::CoupledCompiler fresh;
  dk::Sys const direct = fresh.compile(turned.net, stages, FS);
  for (std::size_t k = 0; k < direct.Hpi.data.size(); ++k)
    ASSERT_NEAR(updated.Hpi.data[k], direct.Hpi.data[k], 1e-9 * (1 + std::fabs(direct.Hpi.data[k]))) << k;

  r.set(updated);
  dk::Runner copy = r;
  long const before = allocations.load();
  for (int k = 500; k < 2500; ++k) {
    inputsAt(k, in);
    r.step(in, out);
    copy.step(in, copied);
    ASSERT_EQ(0, std::memcmp(out, copied, sizeof out)) << k;
  }
  EXPECT_EQ(allocations.load(), before);
  EXPECT_EQ(r.stats.failures, 0);
}

// Pots moved in the compiled system in place: the same solution as a fresh compile at their new values, at the
// ends of their travel too, without allocating; back at the compiled values, the very same products.
TEST(Coupled, RetunedPotsGiveAFreshCompilesSolution) {
  synth::Circuit const c = synth::build();
  dk::Partition const stages = stagesOf(c.net);
  dk::CoupledCompiler parts;
  dk::Sys const compiled = parts.compile(c.net, stages, FS, c.potLegs);
  ASSERT_TRUE(compiled.ready);
  ASSERT_GE(parts.tuned.size(), 3u);
  dk::Runner moved = runnerFor(c, compiled, dk::Engine::fast);
  std::vector<double> ohms(c.potLegs.size());
  for (std::vector<double> const& pots : {std::vector<double>{0.2, 0.7, 0.5, 0.9, 0.1}, std::vector<double>(5, 0.0),
                                          std::vector<double>(5, 1.0), std::vector<double>{1, 0, 0.03, 0.97, 0.5}}) {
    synth::Circuit const turned = synth::build(pots);
    for (std::size_t k = 0; k < ohms.size(); ++k) ohms[k] = turned.net.res[std::size_t(c.potLegs[k])].v;
    long const before = allocations.load();
    ASSERT_TRUE(parts.retune(moved.sys, ohms.data()));
    EXPECT_EQ(allocations.load(), before);
    dk::CoupledCompiler fresh;
    dk::Runner direct = runnerFor(turned, fresh.compile(turned.net, stages, FS), dk::Engine::fast);
    moved.state.x.assign(moved.state.x.size(), 0.0);
    moved.state.v.assign(moved.state.v.size(), 0.0);
    moved.state.vPrev = moved.state.v;
    moved.state.i.assign(moved.state.i.size(), 0.0);
    double in[4], om[8], od[8], peak = 0, worst = 0;
    for (int k = 0; k < 2000; ++k) {
      inputsAt(k, in);
      moved.step(in, om);
      direct.step(in, od);
      for (int y = 0; y < 8; ++y) {
        peak = std::max(peak, std::fabs(od[y]));
        worst = std::max(worst, std::fabs(om[y] - od[y]));
      }
    }
    EXPECT_LT(worst, 1e-9 * peak) << pots[0] << " " << pots[4];
    EXPECT_GT(peak, 0.1);
  }
  EXPECT_EQ(parts.patternMisses, 0u);
  for (std::size_t k = 0; k < ohms.size(); ++k) ohms[k] = c.net.res[std::size_t(c.potLegs[k])].v;
  ASSERT_TRUE(parts.retune(moved.sys, ohms.data()));
  dk::Coupled const& a = moved.sys.coupled;
  dk::Coupled const& b = compiled.coupled;
  EXPECT_TRUE(a.pre.a == b.pre.a && a.post.a == b.post.a && a.Q.a == b.Q.a && a.DQ.a == b.DQ.a);
  EXPECT_EQ(moved.sys.Hpi.data, compiled.Hpi.data);

  ohms[0] = -1.0;  // no circuit: the system stays as it is
  EXPECT_FALSE(parts.retune(moved.sys, ohms.data()));
  EXPECT_EQ(moved.sys.Hpi.data, compiled.Hpi.data);
}

TEST(Coupled, UnusablePartitionsDoNotCompile) {
  synth::Circuit const c = synth::build();
  dk::Partition const good = stagesOf(c.net);
  dk::Partition shortList = good, outOfRange = good;
  shortList.caps.pop_back();
  outOfRange.res[3] = good.count;
  dk::Net stray = c.net;
  stray.out("l0_1", "l4_2");  // nodes of two parts that share no element
  struct Case {
    char const* what;
    dk::Net const& net;
    dk::Partition const& partition;
  } const cases[] = {{"element without a part", c.net, shortList},
                     {"part out of range", c.net, outOfRange},
                     {"output across parts", stray, good}};
  for (Case const& k : cases) {
    dk::CoupledCompiler parts;
    EXPECT_FALSE(parts.compile(k.net, k.partition, FS).ready) << k.what;
  }
}

}  // namespace
