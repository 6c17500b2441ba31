// The bypass switch: the plug-in's output untouched while engaged, the input delayed by the latency while
// bypassed, and a raised-cosine cross-fade between them that starts on the frame asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "face/BypassFade.h"

using r318face::BypassFade;

namespace {

constexpr uint32_t LATENCY = 31;
constexpr double RATE = 48000.0;
const uint32_t FADE = static_cast<uint32_t>(std::lround(BypassFade::FADE_SECONDS * RATE));

// Runs `in` (mono) through the fade in blocks of `block`, with `wet` as the plug-in's output on both
// output channels; `switches` sets the bypass at {absolute frame, on}. Returns the two output channels.
template <class T>
std::vector<std::vector<T>> run(BypassFade& fade, const std::vector<T>& in, const std::vector<T>& wet, uint32_t block,
                                std::vector<std::pair<uint32_t, bool>> switches = {}) {
  std::vector<std::vector<T>> out(2, std::vector<T>(in.size()));
  for (uint32_t pos = 0; pos < in.size(); pos += block) {
    const uint32_t n = std::min<uint32_t>(block, static_cast<uint32_t>(in.size()) - pos);
    for (auto [frame, on] : switches)
      if (frame >= pos && frame < pos + n) fade.set(on, frame - pos);
    const T* input[] = {in.data() + pos};
    fade.takeInput(input, 1, n);
    T* output[] = {out[0].data() + pos, out[1].data() + pos};
    for (uint32_t c = 0; c < 2; ++c) std::copy(wet.begin() + pos, wet.begin() + pos + n, output[c]);
    fade.mix(output, 2, n);
  }
  return out;
}

std::vector<float> ramp(std::size_t n, float scale) {
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = scale * static_cast<float>(i + 1);
  return v;
}

}  // namespace

TEST(BypassFade, EngagedLeavesTheOutputBitForBit) {
  BypassFade fade;
  fade.prepare(2, 256, LATENCY, RATE);
  const auto in = ramp(1000, 1e-3f), wet = ramp(1000, -0.7f);
  const auto out = run(fade, in, wet, 100);
  EXPECT_EQ(out[0], wet);
  EXPECT_EQ(out[1], wet);
  EXPECT_FALSE(fade.wetSilent());
}

TEST(BypassFade, BypassedGivesTheInputDelayedByTheLatencyOnEveryChannel) {
  BypassFade fade;
  fade.prepare(2, 256, LATENCY, RATE);
  const auto in = ramp(5000, 1e-4f), wet = ramp(5000, 9.0f);
  const auto out = run(fade, in, wet, 97, {{0, true}});
  for (uint32_t c = 0; c < 2; ++c)
    for (uint32_t i = FADE; i < in.size(); ++i)
      ASSERT_EQ(out[c][i], i < LATENCY ? 0.0f : in[i - LATENCY]) << c << " " << i;
  EXPECT_TRUE(fade.wetSilent());
  EXPECT_TRUE(fade.bypassed());
}

TEST(BypassFade, SwitchesFadeSmoothlyFromTheFrameAskedFor) {
  BypassFade fade;
  fade.prepare(1, 512, LATENCY, RATE);
  // Processed output +1, dry input -1: the fade is the whole difference, seen sample by sample.
  const std::vector<double> in(6000, -1.0), wet(6000, 1.0);
  const uint32_t on = 1000, off = 3000;
  const auto out = run(fade, in, wet, 512, {{on, true}, {off, false}})[0];
  EXPECT_EQ(out[on - 1], 1.0);
  EXPECT_LT(out[on], 1.0);
  EXPECT_EQ(out[on + FADE - 1], -1.0);
  EXPECT_GT(out[on + FADE - 2], -1.0);
  EXPECT_EQ(out[off - 1], -1.0);
  EXPECT_EQ(out[off + FADE - 1], 1.0);
  // Raised cosine: monotone, and no step larger than its steepest slope (pi / FADE for a swing of 2).
  for (uint32_t i = on + 1; i < off + FADE; ++i) {
    const double d = out[i] - out[i - 1];
    ASSERT_LE(std::abs(d), M_PI / FADE + 1e-12) << i;
    ASSERT_TRUE(i < off ? d <= 0.0 : d >= 0.0) << i;
  }
}

TEST(BypassFade, WetIsSilentOnlyOnceFullyBypassedWithNoSwitchAhead) {
  BypassFade fade;
  fade.prepare(1, 64, LATENCY, RATE);
  const std::vector<float> in(64, 0.5f), wet(64, 0.25f);
  fade.set(true, 10);
  EXPECT_TRUE(fade.bypassed());
  EXPECT_FALSE(fade.wetSilent());
  for (uint32_t blocks = 0; blocks * 64 < FADE + 64; ++blocks) run(fade, in, wet, 64);
  EXPECT_TRUE(fade.wetSilent());
  fade.set(false, 63);  // the plug-in must run in the block in which it comes back
  EXPECT_FALSE(fade.wetSilent());
  EXPECT_FALSE(fade.bypassed());
}
