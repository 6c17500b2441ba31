// The panel's controls onto the amplifier: the Setting table, the amplifier's flags, which changes are played
// behind a fade, and which rebuild at once, which glide and which only touch the spring tank.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "amp/Amp.h"
#include "amp/Controls.h"

namespace {

using namespace r318;

constexpr double RATE = 48000;

Amp const& settledAmp() {
  static std::unique_ptr<Amp> amp = newAmp(RATE, 1, nullptr);
  return *amp;
}

class ControlsTest : public ::testing::Test {
 protected:
  Controls controls;
  Amp amp = settledAmp();

  void run(double seconds) {
    std::vector<float> silence(static_cast<size_t>(seconds * RATE), 0.0f);
    amp.process(silence.data(), static_cast<int>(silence.size()));
  }
  // apply() resets the solver's step limit; a changed value shows that no rebuild happened.
  void markCircuit() { amp.core.runner.settings.maxStep = 123.0; }
  bool rebuilt() const { return amp.core.runner.settings.maxStep != 123.0; }
};

TEST_F(ControlsTest, PanelAtRestGivesTheDefaultSetting) { EXPECT_EQ(settingOf(Controls{}), Setting{}); }

TEST_F(ControlsTest, SettingFollowsTheTable) {
  struct Case {
    double Controls::*control;
    double value;
    double Setting::*field;
    double expected;
  };
  for (Case c :
       {Case{&Controls::volumeA, 10, &Setting::volumeA, 1.0}, Case{&Controls::bassB, 2.5, &Setting::bassB, 0.25},
        Case{&Controls::eqLevel, 2.5, &Setting::eqLevel, 0.75}, Case{&Controls::eqLevel, -5, &Setting::eqLevel, 0.0},
        Case{&Controls::eqFreq, 7, &Setting::eqFreq, 0.7}, Case{&Controls::reverb, 5, &Setting::reverb, 0.5},
        Case{&Controls::tankNonlinearity, 7, &Setting::tankDrive, 7.0}}) {
    Controls k;
    k.*c.control = c.value;
    EXPECT_DOUBLE_EQ(settingOf(k).*c.field, c.expected) << c.value;
  }
  struct TaperCase {
    double value;
    int expected;
  };
  for (TaperCase c : {TaperCase{0.49, 0}, TaperCase{0.5, 1}, TaperCase{1.49, 1}, TaperCase{1.5, 2}, TaperCase{2, 2},
                      TaperCase{NAN, 0}}) {
    controls.taper = c.value;
    EXPECT_EQ(settingOf(controls).taper, c.expected) << c.value;
  }
  controls.channel = 0.51;
  controls.inputJack = 0.5;
  controls.tankNonlinearity = 0;
  Setting const s = settingOf(controls);
  EXPECT_TRUE(s.channelB);
  EXPECT_FALSE(s.inputLow);
  EXPECT_TRUE(s.tankLinear);
}

TEST_F(ControlsTest, OnlyTheCircuitsSwitchesTaperAndPowerAmpAreFaded) {
  struct Case {
    double Controls::*control;
    double value;
    bool faded;
  };
  for (Case c :
       {Case{&Controls::fatA, 1, true}, Case{&Controls::brightA, 1, true}, Case{&Controls::channel, 1, true},
        Case{&Controls::fatB, 1, true}, Case{&Controls::brightB, 1, true}, Case{&Controls::inputJack, 1, true},
        Case{&Controls::powerAmp, 0, true}, Case{&Controls::taper, 2, true}, Case{&Controls::oversampling, 2, false},
        Case{&Controls::inputReference, 1, false}, Case{&Controls::speaker, 1, false},
        Case{&Controls::tankNonlinearity, 0, false}, Case{&Controls::volumeA, 9, false}}) {
    Controls k;
    k.*c.control = c.value;
    EXPECT_EQ(switchesChange(Controls{}, k), c.faded) << c.value;
  }
}

TEST_F(ControlsTest, OutputLevelAndReference) {
  controls.outputLevel = -20;
  EXPECT_DOUBLE_EQ(outputGainOf(controls), 0.1);
  EXPECT_TRUE(automaticReference(controls));
  controls.inputReference = 1;
  EXPECT_FALSE(automaticReference(controls));
}

TEST_F(ControlsTest, FlagsGoToTheAmplifier) {
  controls.instrumentLevel = 250;
  controls.powerAmp = 0;
  controls.speaker = 1;
  applyControls(amp, controls, false);
  EXPECT_DOUBLE_EQ(amp.inputGain, 0.25);
  EXPECT_FALSE(amp.powerClip);
  EXPECT_TRUE(amp.speakerOn);
  EXPECT_EQ(amp.speakerMix, 0);  // it cross-fades while running
}

TEST_F(ControlsTest, KnobsGlideWithoutRebuildingAtOnce) {
  controls.eqLevel = 2.5;
  markCircuit();
  applyControls(amp, controls, false);
  EXPECT_FALSE(rebuilt());
  EXPECT_DOUBLE_EQ(amp.setting.eqLevel, 0.75);
  EXPECT_DOUBLE_EQ(amp.core.setting.eqLevel, 0.5);
  run(0.2);
  EXPECT_DOUBLE_EQ(amp.core.setting.eqLevel, 0.75);
}

TEST_F(ControlsTest, SwitchRebuildsAtOnceWhileKnobsKeepGliding) {
  controls.channel = 1;
  controls.volumeA = 10;
  markCircuit();
  applyControls(amp, controls, false);
  EXPECT_TRUE(rebuilt());
  EXPECT_TRUE(amp.core.setting.channelB);
  EXPECT_DOUBLE_EQ(amp.core.setting.volumeA, 0.5);
  run(0.01);
  EXPECT_GT(amp.core.setting.volumeA, 0.5);
  EXPECT_LT(amp.core.setting.volumeA, 1.0);
}

TEST_F(ControlsTest, TankStrengthAloneRebuildsNothingButZeroMakesItLinear) {
  controls.tankNonlinearity = 7;
  markCircuit();
  applyControls(amp, controls, false);
  EXPECT_FALSE(rebuilt());
  EXPECT_DOUBLE_EQ(amp.core.setting.tankDrive, 7);
  EXPECT_TRUE(amp.core.tank.nonlinear);
  EXPECT_DOUBLE_EQ(amp.core.tank.springs[0].soft, amp.core.tank.params.softBase * std::pow(2.0, -0.4));

  controls.tankNonlinearity = 0;
  applyControls(amp, controls, false);
  EXPECT_TRUE(rebuilt());
  EXPECT_TRUE(amp.core.setting.tankLinear);
  EXPECT_FALSE(amp.core.tank.nonlinear);
}

TEST_F(ControlsTest, ForceJumpsToTheTargetAndFinishesTheSpeakerFade) {
  controls.volumeA = 8;
  controls.fatB = 1;
  controls.speaker = 1;
  run(100.0 / RATE);  // glide counter somewhere mid-period
  applyControls(amp, controls, true);
  EXPECT_EQ(amp.core.setting, settingOf(controls));
  EXPECT_EQ(amp.glideCount, 0);
  EXPECT_EQ(amp.speakerMix, 1.0);

  controls.speaker = 0;
  applyControls(amp, controls, true);
  EXPECT_EQ(amp.speakerMix, 0.0);
}

}  // namespace
