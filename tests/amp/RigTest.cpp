// The amplifier pair as the plug-in plays it, without a host: latency, stereo economy, switches behind a fade,
// the hand-over of new amplifiers, the output level, meters and the idle state.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "amp/Rig.h"

namespace {

using namespace r318;

constexpr double RATE = 48000;
using Signal = std::vector<float>;

Signal tone(int n, double amplitude, double freq = 220) {
  Signal s(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) s[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * freq * i / RATE));
  return s;
}

class RigTest : public ::testing::Test {
 protected:
  Rig rig;
  Controls controls;

  void SetUp() override { start(1); }
  void start(int factor) {
    rig.prepare(RATE, newAmp(RATE, factor, nullptr));
    controls.inputReference = 1;  // fixed: the input reaches the amplifier unscaled
    rig.reset(controls);
  }
  // Plays mono `in` (or stereo with `right`) in blocks; returns the left output.
  Signal play(Signal in, Signal* right = nullptr, int block = 256) {
    for (size_t pos = 0; pos < in.size(); pos += block) {
      int const n = static_cast<int>(std::min<size_t>(block, in.size() - pos));
      float* r = right ? right->data() + pos : in.data() + pos;
      EXPECT_TRUE(rig.play(in.data() + pos, r, n, right != nullptr, false, nullptr));
    }
    return in;
  }
};

TEST_F(RigTest, OneTimesIsTheAmplifierBehindTheLatencyRing) {
  std::unique_ptr<Amp> direct = newAmp(RATE, 1, nullptr);
  applyControls(*direct, controls, true);
  Signal const in = tone(2048, 0.4);
  Signal expected = in;
  direct->process(expected.data(), static_cast<int>(expected.size()));
  Signal const out = play(in, nullptr, 100);
  for (int i = 0; i < Rig::LATENCY; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  for (size_t i = Rig::LATENCY; i < in.size(); ++i) ASSERT_EQ(out[i], expected[i - Rig::LATENCY]) << i;
}

TEST_F(RigTest, AgreeingChannelsRunOneAmplifierAndDifferingOnesTwo) {
  Signal left = tone(4096, 0.3), right = left;
  Signal const mirrored = play(left, &right);
  EXPECT_TRUE(rig.mirroring());
  EXPECT_EQ(mirrored, right);

  Signal quieter = left;
  for (float& s : quieter) s *= 0.5f;
  Signal const out = play(left, &quieter);
  EXPECT_FALSE(rig.mirroring());
  EXPECT_NE(out, quieter);
}

TEST_F(RigTest, ASwitchIsAppliedWhereItsFadeOutEndsAndFadesBackIn) {
  play(tone(4800, 0.3));
  Controls next = controls;
  next.channel = 1;
  rig.setControls(next);
  EXPECT_TRUE(rig.switchPending());
  EXPECT_EQ(rig.applied().channel, 0);
  EXPECT_FALSE(rig.amp(0)->core.setting.channelB);

  int const fadeOut = static_cast<int>(std::lround(Rig::SWITCH_FADE_OUT * RATE));
  Signal const out = play(tone(4800, 0.3), nullptr, 4800);
  EXPECT_FALSE(rig.switchPending());
  EXPECT_TRUE(rig.amp(0)->core.setting.channelB);
  for (int i = fadeOut; i <= fadeOut + Rig::SWITCH_HOLD; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  EXPECT_EQ(rig.fadeDirection(), 0);  // faded in by the block's end
}

TEST_F(RigTest, KnobsApplyAtOnceAndTheOutputLevelGlides) {
  play(tone(2048, 0.3));
  Controls next = controls;
  next.volumeA = 9;
  next.outputLevel = -40;
  rig.setControls(next);
  EXPECT_FALSE(rig.switchPending());
  EXPECT_EQ(rig.amp(0)->setting.volumeA, 0.9);
  Signal const out = play(tone(48000, 0.3), nullptr, 48000);
  float early = 0, late = 0;
  for (int i = 0; i < 480; ++i) early = std::max(early, std::fabs(out[i]));
  for (int i = 47000; i < 48000; ++i) late = std::max(late, std::fabs(out[i]));
  EXPECT_GT(early, 10 * late);  // 20 ms glide: loud at first, 40 dB down after a second
}

TEST_F(RigTest, AHandedOverAmplifierFadesInAfterTheFadeOut) {
  play(tone(2048, 0.3));
  std::unique_ptr<Amp> amp = newAmp(RATE, 2, nullptr);
  std::unique_ptr<Amp> prototype = std::make_unique<Amp>(*amp);
  rig.fadeOutForSwap();
  EXPECT_FALSE(rig.fadedOut());
  play(tone(256, 0.3));
  ASSERT_TRUE(rig.fadedOut());
  rig.swapIn(amp, prototype);
  EXPECT_EQ(rig.factor(), 2);
  EXPECT_EQ(amp->os, 1);  // the old one comes back for retirement
  EXPECT_EQ(rig.fadeDirection(), 1);
}

TEST_F(RigTest, TheOutputMeterReadsTheOutputAfterItsLevel) {
  double drive[STAGE_METERS];
  Signal const first = play(tone(4800, 0.5));
  ASSERT_TRUE(rig.takeMeters(drive));
  float heard = 0;
  for (float s : first) heard = std::max(heard, std::fabs(s));
  EXPECT_GT(rig.outputPeak(), 0.0);
  EXPECT_LE(rig.outputPeak(), heard) << "it reads the output itself";

  play(tone(4800, 0.5));
  ASSERT_TRUE(rig.takeMeters(drive));
  const double atUnity = rig.outputPeak();
  Controls louder = controls;
  louder.outputLevel = 12;
  rig.setControls(louder);
  play(tone(9600, 0.5));  // past the level's glide
  ASSERT_TRUE(rig.takeMeters(drive));
  EXPECT_NEAR(20 * std::log10(rig.outputPeak() / atUnity), 12, 0.5) << "12 dB more output reads 12 dB higher";
}

TEST_F(RigTest, MetersReadTenTimesASecondAndSilenceSendsTheRigToSleep) {
  double drive[STAGE_METERS];
  EXPECT_FALSE(rig.takeMeters(drive));
  play(tone(4800, 0.5));
  ASSERT_TRUE(rig.takeMeters(drive));
  for (double d : drive) EXPECT_GT(d, 0.0);
  EXPECT_FALSE(rig.takeMeters(drive));

  Signal silence(256, 0.0f);
  int blocks = 0;
  while (rig.play(silence.data(), silence.data(), 256, false, false, nullptr) && blocks < 2000) ++blocks;
  EXPECT_TRUE(rig.idle());
  EXPECT_NEAR(blocks * 256, Rig::IDLE_SECONDS * RATE, 2 * RATE);  // the tail has to die away first
  Signal sound = tone(256, 0.1);
  EXPECT_TRUE(rig.play(sound.data(), sound.data(), 256, false, false, nullptr));
  EXPECT_FALSE(rig.idle());
}

// Spares built at once on request, as a builder thread would have them ready; `ready` withholds them.
struct PromptSpares final : SpareSource {
  bool ready = true;
  std::unique_ptr<Spare> slot;
  std::vector<std::unique_ptr<Spare>> retired;
  Controls wish;
  int requests = 0;

  void request(Controls const& controls, int factor) noexcept override {
    ++requests;
    wish = controls;
    slot = buildSpare(RATE, factor, controls, nullptr);
  }
  Spare* take(bool) noexcept override { return ready ? slot.release() : nullptr; }
  void retire(Spare* spare) noexcept override { retired.emplace_back(spare); }
};

class RigWithSpares : public RigTest {
 protected:
  PromptSpares spares;
  void SetUp() override {
    rig.useSpares(&spares);
    RigTest::SetUp();
  }
};

TEST_F(RigWithSpares, ASwitchFadesOutAfterItsDelayAndItsSpareCarriesTheReverbOn) {
  controls.reverb = 8;
  rig.reset(controls);
  play(tone(9600, 0.5));
  Controls next = controls;
  next.channel = 1;
  next.volumeA = 7;  // a knob with it: the spare glides there
  rig.setControls(next);
  ASSERT_EQ(spares.wish, next);
  Amp const* const spare = spares.slot->amp[0].get();

  int const delay = static_cast<int>(std::ceil(Rig::SPARE_DELAY * RATE / 48)) * 48;
  play(tone(delay, 0.5), nullptr, 48);
  EXPECT_EQ(rig.fadeDirection(), 0);  // the old sound plays on meanwhile
  play(tone(48, 0.5), nullptr, 48);
  EXPECT_EQ(rig.fadeDirection(), -1);
  EXPECT_FALSE(rig.amp(0)->core.setting.channelB);
  play(tone(960, 0.5));
  EXPECT_EQ(rig.amp(0), spare);
  EXPECT_TRUE(rig.amp(0)->core.setting.channelB);
  EXPECT_EQ(rig.applied(), next);
  ASSERT_FALSE(spares.retired.empty());  // with the old amplifiers in it
  EXPECT_FALSE(spares.retired.back()->amp[0]->core.setting.channelB);
  EXPECT_NE(rig.amp(0)->core.tank.tankOut, 0.0);  // the spring still rings
  Amp& now = *rig.amp(0);
  EXPECT_TRUE(now.core.restoreState(now.settled));  // a recovery needs no copy and no rebuild
}

// The sound of a switch never depends on whether its spare came in time.
TEST_F(RigWithSpares, ALateSpareIsBuiltInPlaceToTheSameBits) {
  auto playSwitch = [&](Rig& r) {
    Controls with = controls;
    with.reverb = 6;
    r.reset(with);
    Signal left = tone(4800, 0.4), right = tone(4800, 0.3);
    for (int i = 0; i < 4800; i += 200) r.play(left.data() + i, right.data() + i, 200, true, false, nullptr);
    Controls next = with;
    next.channel = 1;
    next.brightB = 1;
    r.setControls(next);
    Signal out = tone(9600, 0.4), other = tone(9600, 0.3);
    for (int i = 0; i < 9600; i += 200) r.play(out.data() + i, other.data() + i, 200, true, false, nullptr);
    out.insert(out.end(), other.begin(), other.end());
    return out;
  };
  Signal const prompt = playSwitch(rig);
  PromptSpares late;
  late.ready = false;
  Rig slow;
  slow.useSpares(&late);
  slow.prepare(RATE, newAmp(RATE, 1, nullptr));
  Signal const built = playSwitch(slow);
  EXPECT_TRUE(slow.amp(0)->core.setting.channelB);
  EXPECT_EQ(prompt, built);
}

TEST_F(RigWithSpares, AResetTakesASpareOnlyAtItsVerySetting) {
  Amp const* spare = spares.slot->amp[0].get();  // asked for by the first reset
  rig.reset(controls);
  EXPECT_EQ(rig.amp(0), spare);
  EXPECT_EQ(spares.wish, controls);  // and the next one is asked for

  Controls other = controls;
  other.middleA = 2;
  spare = spares.slot->amp[0].get();
  rig.reset(other);
  EXPECT_NE(rig.amp(0), spare);
  EXPECT_EQ(rig.amp(0)->core.setting, settingOf(other));
}

}  // namespace
