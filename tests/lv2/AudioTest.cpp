// The LV2 plug-ins sound exactly like the CLAP face, latency included, whatever the host's block length; the
// bypass switch cross-fades to the dry input delayed by the same latency; bad values and ports a host leaves
// unconnected get what the CLAP face gives them.
#include <cmath>

#include "tests/lv2/ClapReference.h"
#include "tests/lv2/Lv2Instance.h"

using namespace r318lv2test;

namespace {

constexpr double RATE = 48000.0;

// Plucked notes, one every quarter second, on a string of frequency `f`.
Signal plucks(std::size_t n, double f) {
  Signal s(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i % 12000) / RATE;
    s[i] =
        static_cast<float>(0.6 * std::exp(-6 * t) * (std::sin(2 * M_PI * f * t) + 0.3 * std::sin(4.02 * M_PI * f * t)));
  }
  return s;
}

std::vector<Signal> input(uint32_t channels, std::size_t n) {
  std::vector<Signal> in{plucks(n, 110.0)};
  if (channels == 2) in.push_back(plucks(n, 164.8));  // a different note on the right: both amplifiers run
  return in;
}

// Largest difference between two sets of channels, and whether all samples are finite.
double largestDifference(const std::vector<Signal>& a, const std::vector<Signal>& b) {
  double d = 0;
  for (std::size_t c = 0; c < a.size(); ++c)
    for (std::size_t i = 0; i < a[c].size(); ++i) {
      if (!std::isfinite(a[c][i])) return INFINITY;
      d = std::max(d, std::fabs(static_cast<double>(a[c][i]) - b[c][i]));
    }
  return d;
}

double peak(const Signal& s) {
  double p = 0;
  for (float x : s) p = std::max(p, static_cast<double>(std::fabs(x)));
  return p;
}

// A port value set before the block that starts at frame `at`.
struct Change {
  std::size_t at;
  uint32_t port;
  float value;
};

// `in` in blocks through an instance, with `apply` called for each change before its block.
template <class Instance, class Apply>
std::vector<Signal> play(Instance& inst, const std::vector<Signal>& in, uint32_t block,
                         const std::vector<Change>& changes, Apply apply) {
  std::vector<Signal> out(in.size(), Signal(in[0].size()));
  for (std::size_t pos = 0; pos < in[0].size(); pos += block) {
    for (const Change& c : changes)
      if (c.at == pos) apply(c);
    inst.processBlock(in, out, pos, static_cast<uint32_t>(std::min<std::size_t>(block, in[0].size() - pos)));
  }
  return out;
}

// `in` through the LV2 plug-in, and through the CLAP face with each parameter change as an event at the same
// block's start. Each instance runs its blocks without a pause, so neither takes one for a host that stopped.
std::vector<Signal> throughLv2(Lv2Instance& lv2, const std::vector<Signal>& in, uint32_t block,
                               const std::vector<Change>& changes) {
  return play(lv2, in, block, changes, [&](const Change& c) { lv2.controls[c.port] = c.value; });
}

std::vector<Signal> throughClap(ClapReference& clap, const std::vector<Signal>& in, uint32_t block,
                                const std::vector<Change>& changes) {
  return play(clap, in, block, changes, [&](const Change& c) {
    if (c.port < 27) clap.set(c.port, c.value);
  });
}

struct Blocks {
  uint32_t variant;
  uint32_t block;
};

class SoundsLikeTheClapFace : public testing::TestWithParam<Blocks> {};

}  // namespace

// Channel B with more gain from the start, the reverb coming in a third of the way through.
TEST_P(SoundsLikeTheClapFace, SameOutputLatencyIncluded) {
  const Blocks b = GetParam();
  Lv2Instance lv2(b.variant);
  lv2.activate();
  ClapReference clap(lv2.layout.channels);
  const std::vector<Signal> in = input(lv2.layout.channels, 24000);
  const std::vector<Change> changes = {
      {0, 6, 1.0f}, {0, 7, 7.0f}, {(8000 + b.block - 1) / b.block * b.block, 23, 3.0f}};
  const std::vector<Signal> got = throughLv2(lv2, in, b.block, changes);
  const std::vector<Signal> want = throughClap(clap, in, b.block, changes);
  EXPECT_EQ(lv2.controls[lv2.layout.latency()], 31.0f);
  EXPECT_EQ(clap.instance().latency->get(clap.instance().plugin()), 31u);
  EXPECT_GT(peak(want[0]), 0.05) << "the amplifier sounds";
  EXPECT_LE(largestDifference(got, want), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Blocks, SoundsLikeTheClapFace,
                         testing::Values(Blocks{0, 256}, Blocks{1, 256}, Blocks{0, 10000}, Blocks{1, 10000}),
                         [](const testing::TestParamInfo<Blocks>& i) {
                           return std::string(i.param.variant ? "Stereo" : "Mono") + std::to_string(i.param.block);
                         });

// Hosts may give an output the buffer of its input: the sound is the same, through bypass and back.
TEST(InPlace, SameSoundAsWithSeparateBuffers) {
  const std::vector<Signal> in = input(2, 256 * 40);
  const std::vector<Change> changes = {{256 * 10, 27, 0.0f}, {256 * 20, 27, 1.0f}};
  Lv2Instance separate(1), shared(1, {.inPlace = true});
  separate.activate();
  shared.activate();
  const std::vector<Signal> want = throughLv2(separate, in, 256, changes);
  EXPECT_EQ(largestDifference(throughLv2(shared, in, 256, changes), want), 0.0);
  EXPECT_GT(peak(want[1]), 0.05);
}

TEST(Bypass, CrossFadesToTheDryInputDelayedByTheLatency) {
  Lv2Instance lv2(0);
  lv2.activate();
  constexpr uint32_t BLOCK = 256;
  constexpr std::size_t N = BLOCK * 120, OFF = BLOCK * 40, ON = BLOCK * 80, FADE = 480;  // 10 ms
  Signal sine(N);
  for (std::size_t i = 0; i < N; ++i) sine[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 110 * i / RATE));
  const std::vector<Signal> in{sine};
  std::vector<Signal> out(1, Signal(N));
  float& enabled = lv2.controls[lv2.layout.enabled()];
  for (std::size_t pos = 0; pos < N; pos += BLOCK) {
    enabled = pos >= OFF && pos < ON ? 0.0f : 1.0f;
    lv2.processBlock(in, out, pos, BLOCK);
  }
  const Signal& y = out[0];
  for (std::size_t i = OFF + FADE; i < ON; ++i) ASSERT_EQ(y[i], sine[i - 31]) << "bypassed: the input, 31 samples late";

  auto largestStep = [&](std::size_t from, std::size_t to) {
    double s = 0;
    for (std::size_t i = from + 1; i < to; ++i) s = std::max(s, static_cast<double>(std::fabs(y[i] - y[i - 1])));
    return s;
  };
  const double steady = largestStep(BLOCK * 20, OFF) + largestStep(OFF + FADE, ON);
  EXPECT_LE(largestStep(OFF - 1, OFF + FADE + 1), steady) << "no click going into bypass";
  EXPECT_LE(largestStep(ON - 1, ON + FADE + 1), steady) << "nor coming out of it";
  EXPECT_GT(std::fabs(y[ON + 4 * FADE] - sine[ON + 4 * FADE - 31]), 1e-3) << "the amplifier again";
}

// Each bad value reaches the CLAP face as it is; both must then give the same, finite output.
TEST(BadHost, ControlValuesGetTheClapFacesTreatment) {
  struct Bad {
    const char* what;
    uint32_t port;
    float value;
  };
  const Bad cases[] = {
      {"NaN volume", 0, NAN},           {"infinite volume", 0, INFINITY},
      {"volume above range", 0, 12.0f}, {"EQ level below range", 14, -100.0f},
      {"channel 7", 6, 7.0f},           {"negative infinite gain", 7, -INFINITY},
      {"NaN bypass switch", 27, NAN},
  };
  constexpr uint32_t BLOCK = 256;
  const std::vector<Signal> in = input(1, BLOCK * 16);
  for (const Bad& bad : cases) {
    SCOPED_TRACE(bad.what);
    Lv2Instance lv2(0);
    lv2.activate();
    ClapReference clap(1);
    const std::vector<Change> change = {{BLOCK * 8, bad.port, bad.value}};
    EXPECT_LE(largestDifference(throughLv2(lv2, in, BLOCK, change), throughClap(clap, in, BLOCK, change)), 1e-6);
  }
}

TEST(BadHost, UnconnectedPortsAndRunsOutsideActivation) {
  Lv2Instance lv2(1);
  const r318lv2::PortLayout& l = lv2.layout;
  auto outputs = [&](float v) {
    for (uint32_t c = 0; c < l.channels; ++c) std::fill_n(lv2.audio[l.audioOut(c)].begin(), 512, v);
  };
  outputs(1.0f);
  lv2.run(512);
  EXPECT_EQ(peak(lv2.audio[l.audioOut(0)]), 0.0) << "silence before activation";

  lv2.activate();
  for (uint32_t port : {0u, l.enabled(), l.latency(), l.audioIn(1), l.audioOut(1)})
    lilv_instance_connect_port(lv2.get(), port, nullptr);
  const Signal notes = plucks(512, 110);
  std::copy(notes.begin(), notes.end(), lv2.audio[l.audioIn(0)].begin());
  lv2.run(0);
  for (int i = 0; i < 8; ++i) lv2.run(512);
  EXPECT_TRUE(std::isfinite(peak(lv2.audio[l.audioOut(0)])));
  EXPECT_GT(peak(lv2.audio[l.audioOut(0)]), 0.0) << "the connected side still sounds";

  lv2.deactivate();
  outputs(1.0f);
  lv2.run(512);
  EXPECT_EQ(peak(lv2.audio[l.audioOut(0)]), 0.0) << "silence after deactivation";
}
