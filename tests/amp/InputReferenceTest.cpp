// The automatic input reference: real playing moves it exactly as the running peak always did; a glitch far
// above the playing that does not last leaves it where it was, and no frame is scaled past 1.0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "amp/InputReference.h"

namespace {

using r318::InputReference;

constexpr double PI = std::numbers::pi;

// A plucked note with an overtone: an attack of `attack` seconds (0: it starts at full level), then a decay.
void addNote(std::vector<double>& x, double rate, double start, double hz, double level, double attack = 0.002) {
  for (size_t i = static_cast<size_t>(start * rate); i < x.size(); ++i) {
    double const t = i / rate - start;
    double const envelope = (attack > 0 ? std::min(1.0, t / attack) : 1.0) * std::exp(-t / 0.4);
    x[i] += level * envelope * (std::sin(2 * PI * hz * t) + 0.4 * std::sin(2 * PI * 3 * hz * t + 1));
  }
}

// The rule before glitches were judged: the gain follows the loudest finite input so far, capped at 1000.
std::vector<double> runningPeakGains(std::vector<double> const& x) {
  std::vector<double> gains;
  double peak = 0;
  for (double v : x) {
    double const a = std::fabs(v);
    if (std::isfinite(a) && a > peak) peak = std::min(a, 1000.0);
    gains.push_back(peak < 0.01 ? 100.0 : 1.0 / peak);
  }
  return gains;
}

std::vector<double> gains(InputReference& reference, std::vector<double> const& x) {
  std::vector<double> g;
  for (double v : x) {
    reference.listen(std::fabs(v));
    g.push_back(reference.gain());
  }
  return g;
}

TEST(InputReference, RealPlayingMovesItAsTheRunningPeakDid) {
  double const rate = 48000;
  struct Case {
    std::string name;
    std::vector<double> x;
  };
  std::vector<Case> cases;
  {
    std::vector<double> x(48000, 0.0);
    for (size_t i = 0; i < 4800; ++i) x[i] = 1e-4 * std::sin(i * 0.7);  // hum before the first note
    addNote(x, rate, 0.1, 82.4, 0.2);
    addNote(x, rate, 0.5, 330, 0.05);
    cases.push_back({"first note after hum", x});
  }
  {
    std::vector<double> x(48000, 0.0);
    addNote(x, rate, 0.0, 196, 0.05);
    addNote(x, rate, 0.3, 110, 0.8);  // a hot pickup, 24 dB above the playing so far
    cases.push_back({"hot pickup", x});
  }
  {
    std::vector<double> x(48000, 0.0);
    addNote(x, rate, 0.0, 196, 0.02);
    addNote(x, rate, 0.3, 1175, 0.8, 0);  // high up the neck, so hard that it jumps at once
    cases.push_back({"hard attack", x});
  }
  {
    std::vector<double> x(24000);
    for (size_t i = 0; i < x.size(); ++i) x[i] = (i / 24000.0) * std::sin(2 * PI * 440 * i / rate);
    cases.push_back({"swell", x});
  }
  for (auto const& c : cases) {
    InputReference reference;
    reference.prepare(rate);
    EXPECT_EQ(gains(reference, c.x), runningPeakGains(c.x)) << c.name;
    double peak = 0;
    for (double v : c.x) peak = std::max(peak, std::fabs(v));
    EXPECT_EQ(reference.settled(), peak) << c.name;
  }
}

// Playing at 0.3 with a glitch at sample 2000, and the playing a little louder right after it: every other
// sample keeps exactly the gain it has without the glitch, the glitch leaves at 1.0 at most, and the reference
// is the playing's.
TEST(InputReference, GlitchesChangeNeitherTheReferenceNorThePlayingAroundThem) {
  struct Case {
    std::string name;
    std::vector<double> glitch;
  };
  std::vector<Case> const cases = {{"1e30", {1e30}},
                                   {"NaN", {NAN}},
                                   {"infinity", {-INFINITY}},
                                   {"1e6 burst", {1e6, -1e6, 1e6, -1e6}},
                                   {"20x the playing, two samples", {6.0, -6.0}},
                                   {"5x the playing", {1.5}},
                                   {"far past the cap, eight samples", std::vector<double>(8, 1e9)}};
  for (double rate : {44100.0, 48000.0, 192000.0}) {
    std::vector<double> clean(4000 + static_cast<size_t>(rate / 100));
    for (size_t i = 0; i < clean.size(); ++i) clean[i] = 0.3 * std::sin(2 * PI * 220 * i / rate);
    clean[2010] = 0.33;
    InputReference reference;
    reference.prepare(rate);
    std::vector<double> const expected = gains(reference, clean);
    double const playing = reference.settled();
    for (auto const& c : cases) {
      std::vector<double> x = clean;
      std::copy(c.glitch.begin(), c.glitch.end(), x.begin() + 2000);
      reference.prepare(rate);
      reference.restart(0);
      std::vector<double> const g = gains(reference, x);
      std::string const what = c.name + " at " + std::to_string(rate);
      for (size_t i = 0; i < x.size(); ++i) {
        if (i < 2000 || i >= 2000 + c.glitch.size()) {
          ASSERT_EQ(g[i], expected[i]) << what << ", sample " << i;
        } else if (std::isfinite(x[i])) {
          EXPECT_LE(std::fabs(x[i]) * g[i], 1.0) << what;
        }
      }
      EXPECT_EQ(reference.settled(), playing) << what;
    }
  }
}

TEST(InputReference, InputPastTheCapHoldsItThereAndLeavesAtFullScale) {
  InputReference reference;
  std::vector<double> x(480);
  for (size_t i = 0; i < x.size(); ++i) x[i] = 5000 * std::sin(2 * PI * 1000 * i / 48000.0);
  std::vector<double> const g = gains(reference, x);
  EXPECT_EQ(reference.settled(), InputReference::MAX_PEAK);
  for (size_t i = 0; i < x.size(); ++i) ASSERT_LE(std::fabs(x[i]) * g[i], 1.0 + 1e-12) << i;
}

// A loaded state or the editor's reset starts it again and drops a jump under judgement.
TEST(InputReference, RestartDropsAJumpUnderJudgement) {
  InputReference reference;
  reference.restart(0.3);
  reference.listen(100);
  EXPECT_EQ(reference.gain(), 0.01);
  reference.restart(0.5);
  for (int i = 0; i < 200; ++i) reference.listen(0.1);
  EXPECT_EQ(reference.settled(), 0.5);
  EXPECT_EQ(reference.gain(), 2.0);
}

}  // namespace
