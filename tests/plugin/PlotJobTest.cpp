// The editor's response curves as an instance computes them: the plot core built in the background for the
// instance's rate, the played setting against its reference.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "gui/PlotGrid.h"
#include "tests/plugin/EditorFixture.h"

using namespace r318::test;
using r318gui::PLOT_POINTS;
using r318gui::plotFrequency;

namespace {

using Clock = std::chrono::steady_clock;

class PlotCurves : public BoundEditor {
 protected:
  void curves(std::vector<double>& now, std::vector<double>& ref) { gui->computeCurves(now, ref); }
  // Curves once the background core is there (the first calls start its build).
  void waitForCurves(std::vector<double>& now, std::vector<double>& ref) {
    const auto deadline = Clock::now() + std::chrono::seconds(120);  // generous for sanitizer builds
    for (curves(now, ref); now.empty() && Clock::now() < deadline; curves(now, ref))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(now.size(), size_t(PLOT_POINTS));
    ASSERT_EQ(ref.size(), size_t(PLOT_POINTS));
  }
  static int pointNear(double f) { return static_cast<int>(std::lround(119 * std::log(f / 20) / std::log(1000.0))); }
};

TEST_F(PlotCurves, ReferenceSettingCoincidesAndEditsShapeTheCurve) {
  std::vector<double> now, ref;
  waitForCurves(now, ref);
  for (int i = 0; i < PLOT_POINTS; ++i) EXPECT_NEAR(now[i], ref[i], 1e-9) << "point " << i;
  EXPECT_NEAR(now[pointNear(1000)], 0, 0.5) << "normalised at 1 kHz (the nearest point is 970 Hz)";

  set(r318::P_EQ_LEVEL, 5);
  set(r318::P_EQ_FREQ, 5);
  curves(now, ref);
  int peak = 0;
  for (int i = 0; i < PLOT_POINTS; ++i)
    if (now[i] - ref[i] > now[peak] - ref[peak]) peak = i;
  // Normalised at 1 kHz, the wide bell shows as a hump over the reference, well above both ends.
  EXPECT_GT(plotFrequency(peak), 350);
  EXPECT_LT(plotFrequency(peak), 700);
  for (double f : {100.0, 5000.0})
    EXPECT_GT((now[peak] - ref[peak]) - (now[pointNear(f)] - ref[pointNear(f)]), 6) << f << " Hz";

  set(r318::P_EQ_LEVEL, 0);
  set(r318::P_CHANNEL, 1);
  std::vector<double> plainB, brightB;
  curves(plainB, ref);
  set(r318::P_B_BRIGHT, 1);
  curves(brightB, ref);
  const int treble = pointNear(5000), bass = pointNear(100);
  EXPECT_GT((brightB[treble] - brightB[bass]) - (plainB[treble] - plainB[bass]), 2) << "bright lifts the treble";
}

TEST_F(PlotCurves, ReferenceIsOnTheChannelPlayedAndBothFollowTheOversampling) {
  std::vector<double> now, ref;
  waitForCurves(now, ref);
  set(r318::P_CHANNEL, 1);  // channel B with its knobs at 5: the setting is its own reference
  curves(now, ref);
  for (int i = 0; i < PLOT_POINTS; ++i) EXPECT_NEAR(now[i], ref[i], 1e-9) << "point " << i;

  const int top = PLOT_POINTS - 1;  // 20 kHz
  set(r318::P_OVERSAMPLING, 2);
  curves(now, ref);
  const double at4x = now[top];
  set(r318::P_OVERSAMPLING, 0);
  curves(now, ref);
  EXPECT_LT(now[top], at4x - 5) << "at 1x the top octave is lost";
  EXPECT_NEAR(ref[top], now[top], 1e-9) << "the reference is played at the same factor";
}

TEST_F(PlotCurves, ThreadFollowsTheRateAndJoinsOnDestroy) {
  std::vector<double> now, ref;
  waitForCurves(now, ref);
  p->sampleRate = 44100;
  curves(now, ref);
  EXPECT_TRUE(now.empty()) << "a core for the old rate is not used";
  waitForCurves(now, ref);
  EXPECT_EQ(p->editor.plot.coreRate(), 44100);

  p->sampleRate = 96000;
  curves(now, ref);  // starts a build that destroy aborts and joins
  EXPECT_TRUE(p->editor.plot.threadStarted());
}

}  // namespace
