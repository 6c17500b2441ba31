// The status line the timer keeps, and the falling drive readings.
#include <gtest/gtest.h>

#include "gui/OutputMeter.h"
#include "gui/Status.h"

using namespace r318gui;

TEST(Status, LineFormatAndTail) {
  EXPECT_EQ(formatStatus(0.034, 2, 48000, false), "CPU 3 % of one core \xc2\xb7 2x oversampling \xc2\xb7 48000 Hz");
  const std::string idle = formatStatus(0, 1, 44100, true);
  EXPECT_EQ(idle, "CPU 0 % of one core \xc2\xb7 1x oversampling \xc2\xb7 44100 Hz \xc2\xb7 idle (silent input)");
  EXPECT_EQ(statusTailOf(idle), " \xc2\xb7 1x oversampling \xc2\xb7 44100 Hz \xc2\xb7 idle (silent input)");
  EXPECT_EQ(statusTailOf("no separator"), "");
  EXPECT_LE(formatStatus(1e300, 4, 1e300, true).size(), 159u) << "a line never outgrows its buffer";
}

TEST(Status, CpuFigureRefreshesEvery15TicksButTheRestAtOnce) {
  std::string shown, tail;
  int ticks = 0;
  EXPECT_TRUE(refreshStatus(formatStatus(0.10, 2, 48000, false), shown, tail, ticks)) << "first line is taken";
  int refreshedAt = 0;
  for (int tick = 1; tick <= 30 && !refreshedAt; ++tick)
    if (refreshStatus(formatStatus(0.20 + tick * 0.01, 2, 48000, false), shown, tail, ticks)) refreshedAt = tick;
  EXPECT_EQ(refreshedAt, 15);
  EXPECT_EQ(shown, formatStatus(0.35, 2, 48000, false));

  const std::string before = shown;
  EXPECT_FALSE(refreshStatus(formatStatus(0.90, 2, 48000, false), shown, tail, ticks));
  EXPECT_EQ(shown, before) << "byte-for-byte unchanged between refreshes";
  EXPECT_TRUE(refreshStatus(formatStatus(0.90, 4, 48000, false), shown, tail, ticks)) << "a new factor shows at once";
  EXPECT_TRUE(refreshStatus(formatStatus(0.90, 4, 48000, true), shown, tail, ticks)) << "so does going idle";
}

TEST(Status, DriveHoldsPeaksAndFallsBy085PerTick) {
  double drive[6] = {};
  double meters[6] = {1.2, 0, 0, 0, 0, 50};
  decayDrive(drive, meters);
  EXPECT_DOUBLE_EQ(drive[0], 1.2);
  meters[0] = 0;
  meters[5] = 60;  // a higher meter value is taken at once
  const double expected[] = {1.02, 0.867, 0.73695};
  for (double e : expected) {
    decayDrive(drive, meters);
    EXPECT_NEAR(drive[0], e, 1e-9);
  }
  EXPECT_DOUBLE_EQ(drive[5], 60);
}

TEST(OutputMeter, BarFallsPeakMarkHoldsAndClipLightLatches) {
  OutputMeter m;
  m.tick(0.5);
  EXPECT_DOUBLE_EQ(m.level, 0.5);
  EXPECT_DOUBLE_EQ(m.held, 0.5);
  EXPECT_FALSE(m.clipLit()) << "full scale is not reached";
  m.tick(1.0);
  EXPECT_FALSE(m.clipLit()) << "full scale itself is no over";
  m.tick(1.2);
  EXPECT_TRUE(m.clipLit());
  for (int t = 1; t < OutputMeter::CLIP_TICKS; ++t) m.tick(0.0);
  EXPECT_TRUE(m.clipLit()) << "still lit on the last tick of its moment";
  EXPECT_LT(m.level, 0.01) << "the bar fell meanwhile";
  m.tick(0.0);
  EXPECT_FALSE(m.clipLit());

  OutputMeter hold;
  hold.tick(0.8);
  for (int t = 0; t < OutputMeter::HOLD_TICKS; ++t) hold.tick(0.1);
  EXPECT_DOUBLE_EQ(hold.held, 0.8) << "the mark holds the peak";
  hold.tick(0.1);
  EXPECT_DOUBLE_EQ(hold.held, hold.level) << "then rides on the bar";

  EXPECT_DOUBLE_EQ(OutputMeter::scaleOf(0), 0);
  EXPECT_NEAR(OutputMeter::scaleOf(1.0), 48.0 / 54, 1e-12);
  EXPECT_DOUBLE_EQ(OutputMeter::scaleOf(100), 1);
}
