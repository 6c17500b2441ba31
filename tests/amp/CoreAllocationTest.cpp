// The core's per-sample step (solver and tank) allocates nothing. Replaces the global allocator in this
// executable only.
#include <gtest/gtest.h>

#include <cmath>

#include "amp/Core.h"
#include "tests/dk/AllocationCounter.h"

TEST(CoreAllocation, SteppingAllocatesNothing) {
  for (bool tankLinear : {false, true}) {
    r318::Setting s;
    s.channelB = true;
    s.gainB = 1;
    s.reverb = 0.5;
    s.tankLinear = tankLinear;
    r318::Core c;
    c.init(48000, r318::Parts{}, s);
    c.settle(0.05, nullptr);
    double out[r318::CIRCUIT_OUTPUTS];
    long const before = allocations.load();
    for (int k = 0; k < 4800; ++k) c.step(3.0 * std::sin(k * 0.13), out);  // hard drive: global solves too
    EXPECT_EQ(allocations.load(), before) << "tankLinear " << tankLinear;
  }
}
