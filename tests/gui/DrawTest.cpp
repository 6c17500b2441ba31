// Frames drawn off screen at the three characteristic widths, checked at the pixels the layout fixes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "gui/Gui.h"
#include "tests/gui/Pixels.h"

using namespace r318gui;
using namespace r318gui::test;

namespace {

constexpr std::array<double, N_PARAMS> DEFAULTS = {5, 5, 5, 5, 0, 0,   0, 5, 5, 5, 5, 5, 0, 0,
                                                   0, 5, 5, 0, 1, 100, 1, 0, 0, 0, 5, 0, 0};

struct Editor {
  std::array<double, N_PARAMS> values = DEFAULTS;
  Gui gui;
  Editor() {
    gui.getParam = [this](int i) { return values[i]; };
    gui.readStatus = [] { return std::string("CPU 3 % of one core \xc2\xb7 2x oversampling \xc2\xb7 48000 Hz"); };
  }
  // The pixel at a lower-area point of a frame at the default width.
  Pixel frameAt(double x, double y) {
    Frame f(gui, DEFAULT_WIDTH);
    return f.lower(x, y);
  }
};

// A point on a pointer at angle a (degrees, 0 up, clockwise) and distance d from the centre.
double px(double x, double a, double d) { return x + d * std::sin(a * M_PI / 180); }
double py(double y, double a, double d) { return y - d * std::cos(a * M_PI / 180); }

// Pointers are near-white on a dark panel; at small widths their anti-aliased strokes cover a pixel only in
// part, so any bright pixel within one pixel of the point counts.
bool litAround(const Frame& f, double wx, double wy) {
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy) {
      Pixel p = f.at(wx + dx, wy + dy);
      if (std::min({p.r, p.g, p.b}) > 150) return true;
    }
  return false;
}

bool panelPointerAt(const Frame& f, int k, double angle) {
  auto [x, y, r] = R318KNOB[k];
  return litAround(f, px(x, angle, 0.6 * r) * f.s(), py(y, angle, 0.6 * r) * f.s());
}

bool lowerPointerAt(const Frame& f, int j, double angle) {
  return litAround(f, px(KN_X[j], angle, 13) * f.t(), 260 * f.s() + py(LOWER_KNOB_Y, angle, 13) * f.t());
}

class WidthTest : public testing::TestWithParam<int> {};

TEST_P(WidthTest, DefaultFrameShowsPointersLampAndEmptyPlot) {
  Editor e;
  Frame f(e.gui, GetParam());
  f.writePng("frame_default_" + std::to_string(GetParam()) + ".png");

  for (int k = 0; k < N_KNOBS; ++k) {
    const double expected = k == 12 ? -150 : 0;  // REVERB defaults to 0, everything else to mid travel
    EXPECT_TRUE(panelPointerAt(f, k, expected)) << "knob " << k;
    EXPECT_FALSE(panelPointerAt(f, k, expected + 90)) << "knob " << k;
  }
  EXPECT_TRUE(lowerPointerAt(f, 0, 300 * std::log(100.0) / std::log(5000.0) - 150));  // INPUT 100 mV
  EXPECT_TRUE(lowerPointerAt(f, 1, 300 * 0.6 - 150));                                 // OUTPUT 0 dB
  EXPECT_TRUE(lowerPointerAt(f, 2, 0));                                               // tank drive 5

  Pixel lamp = f.panel(534, 58.5);
  EXPECT_GT(lamp.g, lamp.r + 60) << "channel A lamp is green";
}

INSTANTIATE_TEST_SUITE_P(Widths, WidthTest, testing::Values(700, DEFAULT_WIDTH, 2600));

TEST(Draw, MovedKnobsPointAtTheirPositions) {
  struct Case {
    int param;
    double value;
    int knob;
    double angle;
  };
  const Case cases[] = {
      {0, 0, 0, -150}, {0, 10, 0, 150}, {14, -5, 9, -150}, {14, 2.5, 9, 75}, {23, 10, 12, 150}, {16, 7.3, 11, 69},
  };
  for (const Case& c : cases) {
    Editor e;
    e.values[c.param] = c.value;
    Frame f(e.gui, 1400);
    EXPECT_TRUE(panelPointerAt(f, c.knob, c.angle)) << "param " << c.param << " = " << c.value;
    EXPECT_FALSE(panelPointerAt(f, c.knob, 0)) << "param " << c.param << " = " << c.value;
  }
  Editor e;
  e.values[pid::INSTRUMENT] = 5000;
  e.values[pid::OUTPUT] = -36;
  e.values[pid::TANK] = 0;
  Frame f(e.gui, 1400);
  EXPECT_TRUE(lowerPointerAt(f, 0, 150));
  EXPECT_TRUE(lowerPointerAt(f, 1, -150));
  EXPECT_TRUE(lowerPointerAt(f, 2, -150));
}

TEST(Draw, ChannelBTurnsTheLampRedAndSwapsActiveMeterRows) {
  Editor e;
  e.values[pid::CHANNEL] = 1;
  e.gui.processing = true;
  for (double& d : e.gui.drive) d = 0.5;
  Frame f(e.gui, 1400);
  f.writePng("frame_channel_b.png");
  Pixel lamp = f.panel(534, 58.5);
  EXPECT_GT(lamp.r, lamp.g + 100) << "channel B lamp is red";
  // Bars are drawn for active rows only: row 1 (channel A stages) is off with channel B.
  auto barLit = [&](int row) { return near(f.lower(660, 36 + 18 * row + 6), {62, 194, 90}); };
  EXPECT_TRUE(barLit(0));
  EXPECT_FALSE(barLit(1));
  EXPECT_TRUE(barLit(2));
  EXPECT_TRUE(barLit(3));
}

TEST(Draw, MeterBarsFollowProcessingAndColourLimits) {
  Editor e;
  e.gui.drive[0] = 1.2;  // red: at or past 100 %
  e.gui.drive[4] = 0.8;  // amber: above 70 %
  e.gui.drive[5] = 130;  // red, full bar
  {
    Frame idle(e.gui, 1400);
    for (int row : {0, 4, 5}) EXPECT_TRUE(near(idle.lower(660, 36 + 18 * row + 6), {15, 17, 20})) << row;
  }
  e.gui.processing = true;
  Frame f(e.gui, 1400);
  EXPECT_TRUE(near(f.lower(660, 36 + 6), {255, 59, 42}));
  EXPECT_TRUE(near(f.lower(660, 36 + 18 * 4 + 6), {232, 178, 60}));
  EXPECT_TRUE(near(f.lower(772, 36 + 18 * 5 + 6), {255, 59, 42})) << "130 W fills the bar";
}

TEST(Draw, OutputMeterShowsItsBarAndLatchedClipLight) {
  Editor e;
  const Pixel clipOff = Editor().frameAt(CLIP_X0 + 4, CLIP_Y0 + 3);
  e.gui.processing = true;
  e.gui.output.tick(1.4);
  for (int t = 0; t < 20; ++t) e.gui.output.tick(0.25);  // -12 dBFS now, the over 0.7 s ago
  Frame f(e.gui, DEFAULT_WIDTH);
  f.writePng("frame_output_meter.png");
  EXPECT_TRUE(near(f.lower(CLIP_X0 + 4, CLIP_Y0 + 3), {255, 59, 42})) << "the clip light is lit";
  EXPECT_FALSE(near(clipOff, {255, 59, 42}));
  const double x = (OUT_METER_X0 + OUT_METER_X1) / 2, height = OUT_METER_BOTTOM - OUT_METER_TOP;
  const double levelY = OUT_METER_BOTTOM - height * OutputMeter::scaleOf(e.gui.output.level);
  EXPECT_TRUE(near(f.lower(x, levelY + 4), {62, 194, 90})) << "green below -6 dBFS";
  EXPECT_TRUE(near(f.lower(x, levelY - 12), {15, 17, 20})) << "empty above the bar, below the peak mark";
}

TEST(Draw, PulledKnobsCarryRingAndBadge) {
  Editor e;
  e.values[4] = 1;   // pull fat (A) on VOLUME (A)
  e.values[13] = 1;  // pull bright (B) on TREBLE (B)
  Frame f(e.gui, 1400);
  f.writePng("frame_pulled.png");
  const Pixel badge{255, 217, 138};
  EXPECT_TRUE(near(f.panel(120 - 20, PULL_TOP + 2), badge));
  EXPECT_TRUE(near(f.panel(974 - 20, PULL_TOP + 2), badge));
  EXPECT_FALSE(near(f.panel(224 - 20, PULL_TOP + 2), badge)) << "TREBLE (A) is pushed in";
  EXPECT_TRUE(near(f.panel(120 + 29, 136), {232, 226, 207}, 20)) << "ring at r - 2";
}

// Horizontal dB lines crossing the plot at a column clear of frequency lines, counted from the top.
int dbLines(const Frame& f) {
  int lines = 0;
  bool inLine = false;
  for (double y = PLOT_TOP + 30; y < PLOT_TOP + PLOT_HEIGHT - 34; y += 1 / f.t()) {
    bool grid = !near(f.lower(300, y), {20, 22, 26}, 4);
    if (grid && !inLine) ++lines;
    inLine = grid;
  }
  return lines;
}

TEST(Draw, PlotRangeFollowsTheCurves) {
  Editor e;
  {
    Frame f(e.gui, 1200);
    f.writePng("frame_plot_empty.png");
    EXPECT_EQ(dbLines(f), 9) << "-25 .. +15 in 5 dB steps";
  }
  e.gui.curveRef.assign(120, 0.0);
  e.gui.curveNow.assign(120, 0.0);
  e.gui.curveNow[60] = 13;  // top rises to +20
  {
    Frame f(e.gui, 1200);
    EXPECT_EQ(dbLines(f), 10);
  }
  e.gui.curveNow[60] = 31;    // top +35
  e.gui.curveNow[10] = -240;  // the floor of a vanishing ratio: bottom -245, 10 dB steps
  {
    Frame f(e.gui, 1600);  // wide enough for the curve to stand clear of the lines either side
    f.writePng("frame_plot_wide.png");
    EXPECT_EQ(dbLines(f), 29 + 1) << "-245 .. +35 in 10 dB steps, and the flat curve between -5 and +5";
  }
}

TEST(Draw, PanelCacheIsRebuiltOnlyWhenTheWidthChanges) {
  Editor e;
  e.gui.panel = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1800, 260);
  cairo_t* cr = cairo_create(e.gui.panel);
  cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
  cairo_paint(cr);
  cairo_destroy(cr);

  { Frame f(e.gui, 1400); }
  cairo_surface_t* first = e.gui.panelCache;
  { Frame f(e.gui, 1400); }
  EXPECT_EQ(e.gui.panelCache, first);
  Frame f(e.gui, 900);
  EXPECT_DOUBLE_EQ(e.gui.panelCacheScale, 0.5);
  EXPECT_EQ(cairo_image_surface_get_width(e.gui.panelCache), 900);
  EXPECT_TRUE(near(f.panel(700, 20), {51, 102, 153}, 2)) << "the picture is painted";
}

}  // namespace
