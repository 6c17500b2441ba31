// Steady-state processing of a whole amplifier (resampler, power stage, speaker cross-fade, meters) and
// copying into an amplifier of the same shape allocate nothing. Replaces the global allocator in this
// executable only.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "amp/Amp.h"
#include "tests/dk/AllocationCounter.h"

TEST(AmpAllocation, ProcessingAndAssigningAllocateNothing) {
    for (int os : {1, 4}) {
        std::unique_ptr<r318::Amp> amp = r318::newAmp(48000, os, nullptr);
        std::unique_ptr<r318::Amp> other = r318::newAmp(48000, os, nullptr);
        std::vector<float> block(256);
        long const before = allocations.load();
        for (int b = 0; b < 40; ++b) {
            amp->speakerOn = b % 10 < 5;  // cross-fades both ways
            for (int i = 0; i < 256; ++i) block[i] = static_cast<float>(0.8 * std::sin(0.02 * (b * 256 + i)));
            amp->process(block.data(), 256);
        }
        *other = *amp;
        EXPECT_EQ(allocations.load(), before) << "os " << os;
    }
}
