// Lifecycle and host misuse: calls out of order, missing lists and buffers, zero-length blocks.
#include <cmath>

#include "plugin/Params.h"
#include "tests/plugin/Fixture.h"

using namespace r318test;
using r318host::AudioBuffer;
using Format = r318host::AudioBuffer::Format;

namespace {

bool allZero(const AudioBuffer& b) {
  for (uint32_t c = 0; c < b.channels(); ++c)
    for (uint32_t i = 0; i < b.frames(); ++i)
      if (b.sample(c, i) != 0.0) return false;
  return true;
}

}  // namespace

class Lifecycle : public PluginTest {};

TEST_F(Lifecycle, SilenceWithoutAnAmplifierIn32And64Bit) {
  for (Format f : {Format::F32, Format::F64}) {
    AudioBuffer in(2, 64, f), out(2, 64, f);
    in.fill(0.5);
    out.fill(0.7);
    EXPECT_EQ(inst->process(in, out), CLAP_PROCESS_CONTINUE);  // before any activation
    EXPECT_TRUE(allZero(out));
    ASSERT_TRUE(inst->activate(48000, 1, 64));
    inst->deactivate();
    out.fill(0.7);
    EXPECT_EQ(inst->process(in, out), CLAP_PROCESS_CONTINUE);  // after deactivation
    EXPECT_TRUE(allZero(out));
  }
}

TEST_F(Lifecycle, SurvivesMissingListsAndBuffers) {
  ASSERT_TRUE(inst->activate(48000, 1, 256));
  inst->startProcessing();
  AudioBuffer in(2, 256), out(2, 256);
  r318host::Block b{256, &in, &out, nullptr, nullptr};
  EXPECT_EQ(inst->process(b), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);  // silent input: counting down to idle
  b.input = nullptr;
  out.fill(1);
  EXPECT_EQ(inst->process(b), CLAP_PROCESS_CONTINUE);
  EXPECT_TRUE(allZero(out));
  EXPECT_EQ(out.constantMask(), 3u);
  EXPECT_EQ(inst->process(r318host::Block{256, &in, nullptr}), CLAP_PROCESS_CONTINUE);
  EXPECT_EQ(plugin()->process(plugin(), nullptr), CLAP_PROCESS_CONTINUE);
  inst->stopProcessing();
}

TEST_F(Lifecycle, ZeroFramesStillTakesInEvents) {
  ASSERT_TRUE(inst->activate(48000, 1, 256));
  AudioBuffer in(2, 0), out(2, 0);
  r318host::InputEvents ev;
  ev.paramValue(8, 3);
  EXPECT_EQ(inst->process(r318host::Block{0, &in, &out, ev.clap()}), CLAP_PROCESS_CONTINUE);
  EXPECT_EQ(inst->value(8), 3);
}

TEST_F(Lifecycle, RefusesUnusableRatesAndReactivates) {
  for (double rate : {0.0, -48000.0, double(NAN), double(INFINITY)}) EXPECT_FALSE(inst->activate(rate, 1, 256)) << rate;
  for (double rate : {44100.0, 96000.0, 48000.0}) {
    ASSERT_TRUE(inst->activate(rate, 1, 512));
    ASSERT_TRUE(inst->activate(rate, 1, 512));  // twice in a row: the earlier set is replaced
    inst->deactivate();
  }
  inst->deactivate();  // a second deactivation is harmless
}

TEST(Oversampling, FactorFromParameterValue) {
  const struct {
    double value;
    int factor;
  } cases[] = {{0, 1}, {0.49, 1}, {0.5, 2}, {1, 2}, {1.49, 2}, {1.5, 4}, {1.6, 4}, {2, 4}, {7, 4}, {-3, 1}};
  for (const auto& c : cases) EXPECT_EQ(r318::desiredOversampling(c.value), c.factor) << c.value;
}
