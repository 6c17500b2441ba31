// Runner::step must not allocate: this binary counts every global allocation.
#include "dk/Compiler.h"
#include "dk/Runner.h"

#include "tests/dk/AllocationCounter.h"
#include "tests/dk/Synthetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

namespace {

TEST(Allocation, StepAllocatesNothingInAnyMode) {
  struct Mode {
    bool luAlways, luPerSample, dampedGlobal;
  } const modes[] = {{false, false, false}, {true, false, false}, {false, true, true}};
  for (Mode const& m : modes) {
    synth::Circuit c = synth::build();
    dk::Compiler comp;
    dk::Runner r;
    r.devs = c.devs;
    r.fn = synth::devFn;
    r.groupOf = c.groups;
    r.probeCaps = {0, 3};
    dk::ReferenceSolver& reference = std::get<dk::ReferenceSolver>(r.solver);
    reference.lu.always = m.luAlways;
    reference.lu.perSample = m.luPerSample;
    reference.lu.minSize = 1;
    reference.dampedGlobal = m.dampedGlobal;
    r.set(comp.compile(c.net, 96000.0));
    double out[8];
    long const before = allocations.load();
    for (int k = 0; k < 5000; ++k) {
      // Hard drive; every third stretch starves the sweeps (global solves), every other one skips sweeps
      // and global solves altogether (rescue on every sample).
      int const phase = (k / 500) % 3;
      r.settings.maxSweeps = phase == 0 ? 6 : phase == 1 ? 1 : 0;
      r.settings.maxNewton = phase == 1 ? 1 : 12;
      r.settings.maxGlobal = phase == 2 ? 0 : 4;
      double in[4] = {3.0 * std::sin(0.02 * k), 10.0, 0.1 * std::sin(0.3 * k), 0.0};
      r.step(in, out);
    }
    EXPECT_EQ(allocations.load() - before, 0);
  }
}

}  // namespace
