// What hosts nobody here wrote do, through lilv: port values set before activation, or after it but before the
// first run, are the plug-in's from the first sample; a free-wheeling host's pause between runs changes no
// sample; and feature lists with entries a host got wrong are read without a crash.
#include <lv2/state/state.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "tests/lv2/ClapReference.h"
#include "tests/lv2/Lv2Instance.h"

using namespace r318lv2test;

namespace {

constexpr uint32_t OVERSAMPLING = 20;  // port and parameter; 0, 1, 2 for 1x, 2x, 4x
constexpr uint32_t BLOCK = 256;

// 187.5 Hz: one period per block, so blocks repeat without a jump.
const std::vector<Signal>& period() {
  static const std::vector<Signal> in = [] {
    Signal s(BLOCK);
    for (uint32_t i = 0; i < BLOCK; ++i) s[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * i / BLOCK));
    return std::vector<Signal>{s};
  }();
  return in;
}

// `blocks` periods through the instance; a pause of `pauseMs` before block `pauseAt`.
Signal play(Lv2Instance& lv2, int blocks, int pauseAt = -1, int pauseMs = 0) {
  Signal heard;
  std::vector<Signal> out(1, Signal(BLOCK));
  for (int b = 0; b < blocks; ++b) {
    if (b == pauseAt) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    lv2.processBlock(period(), out, 0, BLOCK);
    heard.insert(heard.end(), out[0].begin(), out[0].end());
  }
  return heard;
}

}  // namespace

// Whether the host sets its ports before activating or only after (lv2file connects them after), the first run
// sounds as the CLAP face activated with those values, oversampling factor included.
TEST(FirstValues, PortsSetBeforeOrAfterActivationSoundAsTheClapFaceActivatedWithThem) {
  for (const bool beforeActivation : {true, false}) {
    for (const float factor : {0.0f, 2.0f}) {
      Lv2Instance lv2(0);
      if (!beforeActivation) lv2.activate();
      lv2.controls[OVERSAMPLING] = factor;
      lv2.controls[0] = 8.0f;  // a gain away from its default
      if (beforeActivation) lv2.activate();
      ClapReference clap(1, 16384, {{OVERSAMPLING, factor}, {0, 8.0}});
      std::vector<Signal> expected(1, Signal(BLOCK));
      Signal want;
      for (int b = 0; b < 40; ++b) {
        clap.processBlock(period(), expected, 0, BLOCK);
        want.insert(want.end(), expected[0].begin(), expected[0].end());
      }
      EXPECT_EQ(play(lv2, 40), want) << (beforeActivation ? "before" : "after") << " activation, port " << factor;
    }
  }
}

// Free-wheeling, a pause between two runs of sound is the host's business; running in real time, it is a new start.
TEST(FreeWheeling, APauseBetweenRunsChangesNothing) {
  for (const bool freeWheeling : {true, false}) {
    auto render = [&](int pauseMs) {
      Lv2Instance lv2(0);
      lv2.controls[lv2.layout.freeWheeling()] = freeWheeling ? 1.0f : 0.0f;
      lv2.activate();
      return play(lv2, 60, 30, pauseMs);
    };
    const Signal steady = render(0), paused = render(300);
    if (freeWheeling)
      EXPECT_EQ(paused, steady);
    else
      EXPECT_NE(paused, steady);
  }
}

// Entries with a null URI, and features without the data they need, are passed over: the plug-in runs as with
// none of them, and its state says it has no urid:map to store with.
TEST(OddFeatures, NullUrisAndMissingDataAreIgnored) {
  static int somewhere = 0;
  Lv2Instance odd(0, {.offerMap = false,
                      .offerWorker = false,
                      .firstFeatures = {{nullptr, nullptr},
                                        {nullptr, &somewhere},
                                        {LV2_URID__map, nullptr},
                                        {LV2_WORKER__schedule, nullptr},
                                        {"urn:r318:test:unknown", nullptr}}});
  Lv2Instance plain(0, {.offerMap = false, .offerWorker = false});
  odd.activate();
  plain.activate();
  EXPECT_EQ(play(odd, 20), play(plain, 20));

  auto* state = static_cast<const LV2_State_Interface*>(
      lilv_instance_get_extension_data(odd.get(), LV2_STATE__interface));
  ASSERT_NE(state, nullptr);
  const LV2_State_Store_Function store = [](LV2_State_Handle, uint32_t, const void*, size_t, uint32_t, uint32_t) {
    return LV2_STATE_SUCCESS;
  };
  const LV2_Feature* const features[] = {nullptr};
  EXPECT_EQ(state->save(lilv_instance_get_handle(odd.get()), store, nullptr, 0, features), LV2_STATE_ERR_NO_FEATURE);
}
