// The complete amplifier: latency of the resampling, input handling, glide, speaker switch, power clipping,
// blow-up recovery (and none for loud music) and deep copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "amp/Amp.h"

namespace {

constexpr double PI = std::numbers::pi;
constexpr double RATE = 48000;

std::vector<float> tone(int n, double level, double hz) {
  std::vector<float> b(n);
  for (int i = 0; i < n; ++i) b[i] = static_cast<float>(level * std::sin(2 * PI * hz * i / RATE));
  return b;
}

std::vector<float> processed(r318::Amp& amp, std::vector<float> b) {
  amp.process(b.data(), static_cast<int>(b.size()));
  return b;
}

double peak(std::vector<float> const& b, int from = 0) {
  double p = 0;
  for (size_t i = from; i < b.size(); ++i) p = std::max(p, static_cast<double>(std::fabs(b[i])));
  return p;
}

// Settled amplifiers are built once per factor for the whole file.
r318::Amp const& settled(int os) {
  static std::unique_ptr<r318::Amp> amps[5];
  if (!amps[os]) amps[os] = r318::newAmp(RATE, os, nullptr);
  return *amps[os];
}

TEST(Amp, NewAmplifierIsSettledAndValid) {
  r318::Amp const& a = settled(1);
  EXPECT_TRUE(a.valid);
  EXPECT_EQ(a.resampler.firLength, 0);
  EXPECT_EQ(a.speakerMix, 0);
  EXPECT_TRUE(a.powerClip);
  EXPECT_FALSE(a.speakerOn);
  r318::Amp silent;  // not initialised: silence
  std::vector<float> b(16, 0.5f);
  silent.process(b.data(), 16);
  EXPECT_EQ(peak(b), 0);
}

// For a low-level signal the oversampled amplifiers give the 1x output delayed by exactly 31 samples.
TEST(Amp, OversampledOutputIsTheDirectOneDelayedBy31Samples) {
  int const n = 24000, from = 4000;
  std::vector<float> in(n);
  for (int i = 0; i < n; ++i)
    in[i] =
        static_cast<float>(0.01 * (std::sin(2 * PI * 200 * i / RATE) + 0.5 * std::sin(2 * PI * 1100 * i / RATE + 1)));
  r318::Amp direct = settled(1);
  std::vector<float> const y1 = processed(direct, in);
  for (int os : {2, 4}) {
    r318::Amp a = settled(os);
    std::vector<float> const y = processed(a, in);
    int bestLag = -1;
    double best = -1;
    for (int lag = 0; lag < 64; ++lag) {
      double c = 0;
      for (int i = from; i < n - 64; ++i) c += y[i + lag] * y1[i];
      if (c > best) best = c, bestLag = lag;
    }
    EXPECT_EQ(bestLag, 31) << os;
    double err = 0, sig = 0;
    for (int i = from; i < n; ++i) {
      err += std::pow(y[i] - y1[i - 31], 2);
      sig += std::pow(y1[i - 31], 2);
    }
    EXPECT_LT(std::sqrt(err / sig), 0.01) << os;
  }
}

// Non-finite samples count as silence; anything beyond ±20 V is limited to it.
TEST(Amp, InputIsSanitisedAndLimited) {
  struct Case {
    float bad;
    float equivalent;
  };
  for (Case c :
       {Case{NAN, 0.0f}, Case{INFINITY, 0.0f}, Case{-INFINITY, 0.0f}, Case{1e7f, 200.0f}, Case{-1e30f, -200.0f}}) {
    r318::Amp a = settled(1), b = settled(1);
    std::vector<float> x = tone(2000, 0.3, 440), y = x;
    x[700] = c.bad;
    y[700] = c.equivalent;
    std::vector<float> const outA = processed(a, x), outB = processed(b, y);
    EXPECT_EQ(outA, outB) << c.bad;
    EXPECT_TRUE(std::isfinite(outA[700])) << c.bad;
  }
}

// A knob step of 0.5 glides in steps every 64 samples, is within 1e-4 after ≈ ln(5000)·15 ms and is then set
// exactly; the rebuilds keep the circuit running (no solver failures, no recovery, no jump).
TEST(Amp, KnobStepGlidesToItsTarget) {
  r318::Amp a = settled(1);
  a.setting.volumeA = 1.0;
  int const failuresBefore = a.core.runner.stats.failures;
  std::vector<float> const in = tone(24000, 0.2, 330);
  double lastValue = a.core.setting.volumeA;
  int exactAt = -1, changes = 0;
  double largestStep = 0;
  float previous = 0;
  for (int i = 0; i < 24000; ++i) {
    float s = in[i];
    a.process(&s, 1);
    if (i > 0) largestStep = std::max(largestStep, static_cast<double>(std::fabs(s - previous)));
    previous = s;
    double const v = a.core.setting.volumeA;
    if (v != lastValue) {
      ++changes;
      EXPECT_EQ((i + 1) % 64, 0) << "rebuild off the 64-sample grid at " << i;
      if (v == 1.0 && exactAt < 0) exactAt = i + 1;
      lastValue = v;
    }
  }
  double const expected = std::log(5000.0) * 0.015 * RATE;  // ≈ 6133 samples to come within 1e-4
  EXPECT_GT(exactAt, expected);
  EXPECT_LE(exactAt, expected + 2 * 64);
  EXPECT_EQ(changes, exactAt / 64);
  EXPECT_EQ(a.core.runner.stats.failures, failuresBefore);
  EXPECT_EQ(a.recoverHold, 0);
  EXPECT_LT(largestStep, 0.1);  // a 330 Hz tone of this level moves by far less than that per sample
}

TEST(Amp, SpeakerSwitchFadesOver20msAndKeepsThe1kHzLevel) {
  r318::Amp off = settled(1), on = settled(1);
  on.speakerOn = true;
  std::vector<float> const in = tone(24000, 0.05, 1000);
  int doneAt = -1;
  std::vector<float> outOn(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    float s = in[i];
    on.process(&s, 1);
    outOn[i] = s;
    if (doneAt < 0 && on.speakerMix == 1.0) doneAt = static_cast<int>(i) + 1;
  }
  EXPECT_NEAR(doneAt, 0.02 * RATE, 1);
  std::vector<float> const outOff = processed(off, in);
  double const ratioDb = 20 * std::log10(peak(outOn, 12000) / peak(outOff, 12000));
  EXPECT_NEAR(ratioDb, 0, 1.0);

  r318::Amp fresh;  // initialised with the speaker on: no fade at all
  fresh.speakerOn = true;
  fresh.init(RATE, 1, r318::Parts{}, r318::Setting{}, nullptr);
  EXPECT_EQ(fresh.speakerMix, 1.0);
}

TEST(Amp, PowerClippingBoundsThePowerStageOnlyWhenOn) {
  for (bool clip : {true, false}) {
    r318::Amp a = settled(1);
    a.powerClip = clip;
    a.inputGain = 0.5;
    processed(a, tone(12000, 1.0, 200));
    if (clip) {
      EXPECT_LE(a.meters[r318::METER_POWER], 31.0);
      EXPECT_GT(a.meters[r318::METER_POWER], 26.0);
    } else {
      EXPECT_GT(a.meters[r318::METER_POWER], 31.0);
    }
    for (double m : a.meters) EXPECT_GT(m, 0);
  }
}

// The loudest legal settings, with the power amplifier linear and the instrument at its peak: far beyond the
// clipping amplifier's 0.78 full scale, but music, so not one sample is muted and the circuit is never reset.
TEST(Amp, LoudLegalSettingsPlayOnWithThePowerAmpLinear) {
  struct Case {
    const char* name;
    r318::Setting setting;
    double inputGain;
    bool speaker;
  };
  r318::Setting hotB;
  hotB.channelB = true;
  hotB.gainB = hotB.masterB = hotB.eqLevel = 1;  // gain 10, master 10, EQ level +5
  r318::Setting loudA;
  loudA.volumeA = 1;
  for (Case const& c :
       {Case{"B gain, master and EQ level up", hotB, 0.1, false}, Case{"A volume 10 at 5000 mV", loudA, 5.0, false},
        Case{"A volume 10 at 5000 mV into the speaker", loudA, 5.0, true}}) {
    r318::Amp a = settled(2);
    a.setting = c.setting;
    a.core.apply(c.setting);
    a.powerClip = false;
    a.inputGain = c.inputGain;
    a.speakerOn = c.speaker;
    a.finishSpeakerFade();
    std::vector<float> const in = tone(24000, 1.0, 110);
    int recovering = 0, muted = 0;  // blocks in a recovery's hold, samples at exactly zero
    double loudest = 0;
    for (int pos = 0; pos < 24000; pos += 64) {
      std::vector<float> block(in.begin() + pos, in.begin() + pos + 64);
      a.process(block.data(), 64);
      recovering += a.recoverHold > 0;
      for (float y : block) {
        muted += pos > 0 && y == 0.0f;
        loudest = std::max(loudest, static_cast<double>(std::fabs(y)));
      }
    }
    EXPECT_EQ(recovering, 0) << c.name;
    EXPECT_EQ(muted, 0) << c.name;
    EXPECT_GT(loudest, r318::Amp::BLOW_UP) << c.name << ": no longer a test of loud music";
  }
}

// A NaN in the circuit's state mutes that sample, restores the settled core and output resumes; a second
// blow-up within 100 ms only mutes, until the hold has run out. So with the power amplifier linear, too.
TEST(Amp, BlowUpRecoversOnceEvery100ms) {
  for (bool clip : {true, false}) {
    r318::Amp a = settled(1);
    a.powerClip = clip;
    std::vector<float> const in = tone(12000, 0.2, 220);
    int const hold = static_cast<int>(0.1 * RATE);
    std::vector<float> out(in.size());
    for (int i = 0; i < 12000; ++i) {
      if (i == 1000 || i == 2000) a.core.runner.state.x[0] = NAN;
      float s = in[i];
      a.process(&s, 1);
      out[i] = s;
      if (i == 1000) {
        EXPECT_EQ(a.recoverHold, hold - 1) << clip;
      }
    }
    EXPECT_EQ(out[1000], 0.0f) << clip;
    EXPECT_NE(out[1001], 0.0f) << clip;
    EXPECT_NE(out[1999], 0.0f) << clip;
    // Poisoned, but no new recovery until the hold has run out; then the second one.
    for (int i = 2000; i < 1000 + hold; ++i) ASSERT_EQ(out[i], 0.0f) << clip << ", " << i;
    EXPECT_EQ(out[1000 + hold], 0.0f) << clip;
    EXPECT_GT(peak(out, 1000 + hold + 1), 0.01) << clip;
    for (float v : out) ASSERT_TRUE(std::isfinite(v)) << clip;
  }
}

TEST(Amp, CopyRunsBitIdenticallyToItsSource) {
  r318::Amp a = settled(2);
  std::vector<float> const in = tone(3000, 0.4, 500);
  processed(a, in);  // a source with history in every delay line
  r318::Amp b = a;
  r318::Amp c;
  c = a;
  std::vector<float> const outA = processed(a, in);
  EXPECT_EQ(processed(b, in), outA);
  EXPECT_EQ(processed(c, in), outA);
}

}  // namespace
