// What hosts nobody here wrote do, through lilv: port values set before activation, or after it but before the
// first run, are the plug-in's from the first sample; a pause between runs changes no sample where the host's
// own clock runs on (free-wheeling, a rolling transport); and feature lists with entries a host got wrong are
// read without a crash.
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

// A pause between two runs of sound is a new start only where the host gives no clock that runs on with the
// audio: free-wheeling, or while its transport rolls (the position it sent at the start counts on), the pause is
// the host's business; a stopped transport, or none, leaves the plug-in to measure the pause itself. A rolling
// transport that jumps ahead is a new start without any pause.
TEST(HostTime, APauseIsANewStartOnlyWithoutAHostClock) {
  struct Case {
    const char* what;
    bool freeWheeling;
    float speed;     // of the transport position sent with the first run; 0: stopped, < 0: none sent
    int64_t jumpTo;  // a position sent with the paused run instead of the pause; -1: none
    bool newStart;
  };
  const Case cases[] = {
      {"free-wheeling", true, -1.0f, -1, false},
      {"transport rolling", false, 1.0f, -1, false},
      {"transport stopped", false, 0.0f, -1, true},
      {"no transport", false, -1.0f, -1, true},
      {"transport jumps ahead 2 s", false, 1.0f, 1000 + 30 * BLOCK + 96000, true},
  };
  for (const Case& c : cases) {
    auto render = [&](bool disturbed) {
      Lv2Instance lv2(0);
      lv2.controls[lv2.layout.freeWheeling()] = c.freeWheeling ? 1.0f : 0.0f;
      lv2.activate();
      if (c.speed >= 0.0f) lv2.sendPosition(1000, c.speed);
      const Signal first = play(lv2, 30);
      if (disturbed && c.jumpTo >= 0) lv2.sendPosition(c.jumpTo, c.speed);
      if (disturbed && c.jumpTo < 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
      Signal heard = first;
      const Signal second = play(lv2, 30);
      heard.insert(heard.end(), second.begin(), second.end());
      return heard;
    };
    const Signal steady = render(false), disturbed = render(true);
    EXPECT_EQ(disturbed != steady, c.newStart) << c.what;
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

  auto* state =
      static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(odd.get(), LV2_STATE__interface));
  ASSERT_NE(state, nullptr);
  const LV2_State_Store_Function store = [](LV2_State_Handle, uint32_t, const void*, size_t, uint32_t, uint32_t) {
    return LV2_STATE_SUCCESS;
  };
  const LV2_Feature* const features[] = {nullptr};
  EXPECT_EQ(state->save(lilv_instance_get_handle(odd.get()), store, nullptr, 0, features), LV2_STATE_ERR_NO_FEATURE);
}
