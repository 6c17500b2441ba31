// The core's per-sample step (solver and tank) allocates nothing. Replaces the global allocator in this
// executable only.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "amp/Core.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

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
