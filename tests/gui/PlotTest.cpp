// The response plot: when curves are recomputed.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "gui/Gui.h"
#include "gui/PlotGrid.h"

using namespace r318gui;

namespace {

using Clock = std::chrono::steady_clock;

// A frame drawn off screen; drawing is what schedules the curve computation.
void frame(Gui& gui) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 600, 312);
  cairo_t* cr = cairo_create(image);
  gui.drawTo(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(image);
}

struct CountingPlot {
  double values[N_PARAMS] = {5, 5, 5, 5, 0, 0, 0, 5, 5, 5, 5, 5, 0, 0, 0, 5, 5, 0, 1, 100, 1, 0, 0, 0, 5, 0, 0};
  std::vector<double> computedFor;  // the treble value seen by each computation
  Gui gui;
  CountingPlot() {
    gui.width = 600;
    gui.getParam = [this](int i) { return values[i]; };
    gui.computeCurves = [this](std::vector<double>& now, std::vector<double>& ref) {
      computedFor.push_back(values[1]);
      now.assign(PLOT_POINTS, 0.0);
      ref.assign(PLOT_POINTS, 0.0);
    };
  }
};

TEST(PlotSchedule, ADragRecomputesAtMostTenTimesASecondAndCatchesUp) {
  CountingPlot plot;
  frame(plot.gui);
  ASSERT_EQ(plot.computedFor.size(), 1u) << "the first frame computes at once";
  const auto start = Clock::now();
  int tick = 0;
  while (Clock::now() - start < std::chrono::seconds(1)) {
    plot.values[1] = 0.1 * (++tick % 100);
    frame(plot.gui);
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
  }
  EXPECT_LE(plot.computedFor.size(), 11u) << "the first frame and at most ten in the second after";
  EXPECT_GE(plot.computedFor.size(), 5u);
  EXPECT_TRUE(plot.gui.plotPending || plot.computedFor.back() == plot.values[1]);

  const double last = plot.values[1];
  const auto stopped = Clock::now();
  while (plot.computedFor.back() != last && Clock::now() - stopped < std::chrono::milliseconds(300)) {
    frame(plot.gui);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(plot.computedFor.back(), last);
  EXPECT_LE(Clock::now() - stopped, std::chrono::milliseconds(110));
  EXPECT_FALSE(plot.gui.plotPending);
}

TEST(PlotSchedule, LevelsAndPowerAmpDoNotRecompute) {
  CountingPlot plot;
  frame(plot.gui);
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  for (int id : {18, 19, 21}) {
    plot.values[id] += 1;
    frame(plot.gui);
  }
  EXPECT_EQ(plot.computedFor.size(), 1u);
  plot.values[25] = 1;  // the input reference is part of the key
  frame(plot.gui);
  EXPECT_EQ(plot.computedFor.size(), 2u);
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  plot.values[20] = 2;  // so is the oversampling, whose filters the curves include
  frame(plot.gui);
  EXPECT_EQ(plot.computedFor.size(), 3u);
}

}  // namespace
