// Parameter values onto the amplifier: the Setting table, the amplifier's flags, and which changes rebuild at
// once, which glide and which only touch the spring tank.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "amp/Amp.h"
#include "plugin/Plugin.h"

namespace {

using namespace r318;

constexpr double RATE = 48000;

Amp const& settledAmp() {
    static std::unique_ptr<Amp> amp = newAmp(RATE, 1, nullptr);
    return *amp;
}

class Mapping : public ::testing::Test {
protected:
    Plugin plugin{nullptr};
    Amp amp = settledAmp();

    void set(int id, double v) { plugin.values[id].store(v); }
    void run(double seconds) {
        std::vector<float> silence(static_cast<size_t>(seconds * RATE), 0.0f);
        amp.process(silence.data(), static_cast<int>(silence.size()));
    }
    // apply() resets the solver's step limit; a changed value shows that no rebuild happened.
    void markCircuit() { amp.core.runner.settings.maxStep = 123.0; }
    bool rebuilt() const { return amp.core.runner.settings.maxStep != 123.0; }
};

TEST_F(Mapping, DefaultsGiveTheDefaultSetting) {
    EXPECT_EQ(plugin.target(), Setting{});
}

TEST_F(Mapping, TargetFollowsTheTable) {
    struct Case { int id; double value; double Setting::*field; double expected; };
    for (Case c : {Case{P_A_VOLUME, 10, &Setting::volumeA, 1.0}, Case{P_B_BASS, 2.5, &Setting::bassB, 0.25},
                   Case{P_EQ_LEVEL, 2.5, &Setting::eqLevel, 0.75}, Case{P_EQ_LEVEL, -5, &Setting::eqLevel, 0.0},
                   Case{P_EQ_FREQ, 7, &Setting::eqFreq, 0.7}, Case{P_REVERB, 5, &Setting::reverb, 0.5},
                   Case{P_TANK_NONLINEARITY, 7, &Setting::tankDrive, 7.0}}) {
        Plugin p(nullptr);
        p.values[c.id].store(c.value);
        EXPECT_DOUBLE_EQ(p.target().*c.field, c.expected) << c.id << " " << c.value;
    }
    struct TaperCase { double value; int expected; };
    for (TaperCase c : {TaperCase{0.49, 0}, TaperCase{0.5, 1}, TaperCase{1.49, 1}, TaperCase{1.5, 2},
                        TaperCase{2, 2}, TaperCase{NAN, 0}}) {
        set(P_TAPER, c.value);
        EXPECT_EQ(plugin.target().taper, c.expected) << c.value;
    }
    set(P_CHANNEL, 0.51);
    set(P_INPUT_JACK, 0.5);
    set(P_TANK_NONLINEARITY, 0);
    Setting const s = plugin.target();
    EXPECT_TRUE(s.channelB);
    EXPECT_FALSE(s.inputLow);
    EXPECT_TRUE(s.tankLinear);
}

TEST_F(Mapping, FlagsGoToTheAmplifierAndNullIsIgnored) {
    plugin.applyTo(nullptr, false);
    plugin.applyTo(nullptr, true);
    set(P_INSTRUMENT_LEVEL, 250);
    set(P_POWER_AMP, 0);
    set(P_SPEAKER, 1);
    plugin.applyTo(&amp, false);
    EXPECT_DOUBLE_EQ(amp.inputGain, 0.25);
    EXPECT_FALSE(amp.powerClip);
    EXPECT_TRUE(amp.speakerOn);
    EXPECT_EQ(amp.speakerMix, 0);  // it cross-fades while running
}

TEST_F(Mapping, KnobsGlideWithoutRebuildingAtOnce) {
    set(P_EQ_LEVEL, 2.5);
    markCircuit();
    plugin.applyTo(&amp, false);
    EXPECT_FALSE(rebuilt());
    EXPECT_DOUBLE_EQ(amp.setting.eqLevel, 0.75);
    EXPECT_DOUBLE_EQ(amp.core.setting.eqLevel, 0.5);
    run(0.2);
    EXPECT_DOUBLE_EQ(amp.core.setting.eqLevel, 0.75);
}

TEST_F(Mapping, SwitchRebuildsAtOnceWhileKnobsKeepGliding) {
    set(P_CHANNEL, 1);
    set(P_A_VOLUME, 10);
    markCircuit();
    plugin.applyTo(&amp, false);
    EXPECT_TRUE(rebuilt());
    EXPECT_TRUE(amp.core.setting.channelB);
    EXPECT_DOUBLE_EQ(amp.core.setting.volumeA, 0.5);
    run(0.01);
    EXPECT_GT(amp.core.setting.volumeA, 0.5);
    EXPECT_LT(amp.core.setting.volumeA, 1.0);
}

TEST_F(Mapping, TankStrengthAloneRebuildsNothingButZeroMakesItLinear) {
    set(P_TANK_NONLINEARITY, 7);
    markCircuit();
    plugin.applyTo(&amp, false);
    EXPECT_FALSE(rebuilt());
    EXPECT_DOUBLE_EQ(amp.core.setting.tankDrive, 7);
    EXPECT_TRUE(amp.core.tank.nonlinear);
    EXPECT_DOUBLE_EQ(amp.core.tank.springs[0].soft, amp.core.tank.params.softBase * std::pow(2.0, -0.4));

    set(P_TANK_NONLINEARITY, 0);
    plugin.applyTo(&amp, false);
    EXPECT_TRUE(rebuilt());
    EXPECT_TRUE(amp.core.setting.tankLinear);
    EXPECT_FALSE(amp.core.tank.nonlinear);
}

TEST_F(Mapping, ForceJumpsToTheTargetAndFinishesTheSpeakerFade) {
    set(P_A_VOLUME, 8);
    set(P_B_FAT, 1);
    set(P_SPEAKER, 1);
    run(100.0 / RATE);  // glide counter somewhere mid-period
    plugin.applyTo(&amp, true);
    EXPECT_EQ(amp.core.setting, plugin.target());
    EXPECT_EQ(amp.glideCount, 0);
    EXPECT_EQ(amp.speakerMix, 1.0);

    set(P_SPEAKER, 0);
    plugin.applyTo(&amp, true);
    EXPECT_EQ(amp.speakerMix, 0.0);
}

}  // namespace
