// Real-time safety of the LV2 face: once running, run() allocates nothing, in short and long blocks, through
// bypass and back, and with ports that do not change the amplifier's circuit. This program replaces the global
// operator new and exports it, so the loaded module's allocations are counted too.
#include "tests/dk/AllocationCounter.h"
#include "tests/lv2/Lv2Instance.h"

#include <cmath>

using namespace r318lv2test;

TEST(Allocation, RunAllocatesNothingInTheSteadyState) {
  for (uint32_t variant : {0u, 1u}) {
    SCOPED_TRACE(variant ? "stereo" : "mono");
    Lv2Instance lv2(variant);
    lv2.activate();
    for (uint32_t c = 0; c < lv2.layout.channels; ++c) {
      Signal& in = lv2.audio[lv2.layout.audioIn(c)];
      for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(0.3 * std::sin(0.01 * i * (c + 1)));
    }
    for (int b = 0; b < 40; ++b) lv2.run(256);  // the first block resets and sets up the amplifier

    const long before = allocations.load();
    for (int b = 0; b < 120; ++b) {
      lv2.controls[lv2.layout.enabled()] = b >= 40 && b < 80 ? 0.0f : 1.0f;
      if (b == 90) lv2.controls[0] = NAN;  // ignored by the plug-in
      lv2.run(b == 20 ? 10000 : b == 21 ? 0 : 256);
    }
    EXPECT_EQ(allocations.load() - before, 0);
  }
}
