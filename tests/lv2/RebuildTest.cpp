// An oversampling change through its port rebuilds the amplifier in the background: the plug-in's request
// for a main-thread call travels through the host's worker when the host offers one, and through a thread
// of the face's own when it does not. Either way the new amplifier is handed over with the CLAP face's fades.
#include <chrono>
#include <cmath>
#include <thread>

#include "tests/lv2/Lv2Instance.h"

using namespace r318lv2test;

namespace {

class Rebuild : public testing::TestWithParam<bool> {};

// Length of the longest run of exact zeros: the hand-over's silence between fade-out and fade-in.
std::size_t longestSilence(const Signal& s) {
  std::size_t longest = 0, run = 0;
  for (float x : s) {
    run = x == 0.0f ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

}  // namespace

TEST_P(Rebuild, OversamplingPortHandsOverToANewAmplifier) {
  const bool worker = GetParam();
  Lv2Instance lv2(0, {.offerWorker = worker});
  lv2.activate();
  constexpr uint32_t BLOCK = 256;
  Signal period(BLOCK);  // 187.5 Hz: one period per block, so blocks follow each other without a jump
  for (uint32_t i = 0; i < BLOCK; ++i) period[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * i / BLOCK));
  const std::vector<Signal> in{period};
  std::vector<Signal> block(1, Signal(BLOCK));
  for (int b = 0; b < 8; ++b) lv2.processBlock(in, block, 0, BLOCK);

  lv2.controls[20] = 2.0f;  // 4x
  Signal heard;
  int requests = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (longestSilence(heard) < 8 && std::chrono::steady_clock::now() < deadline) {
    lv2.processBlock(in, block, 0, BLOCK);
    requests += lv2.worked;
    lv2.worked = 0;
    heard.insert(heard.end(), block[0].begin(), block[0].end());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // room for the build on a busy machine
  }
  ASSERT_GE(longestSilence(heard), 8u) << "the new amplifier was handed over";
  for (int b = 0; b < 4; ++b) lv2.processBlock(in, block, 0, BLOCK);
  if (worker)
    EXPECT_GE(requests, 1) << "through the host's worker";
  else
    EXPECT_EQ(requests, 0) << "without one";
  EXPECT_GT(std::fabs(block[0].back()), 0.0f) << "and faded in";
}

INSTANTIATE_TEST_SUITE_P(HostWorker, Rebuild, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Offered" : "Missing"; });
