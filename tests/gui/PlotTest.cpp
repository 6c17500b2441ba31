// The response plot: when curves are recomputed, and what they show for known settings.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "amp/Amp.h"
#include "gui/PlotCore.h"
#include "tests/gui/EditorFixture.h"

using namespace r318gui;
using namespace r318gui::test;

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

TEST(PlotSchedule, LevelsOversamplingAndPowerAmpDoNotRecompute) {
    CountingPlot plot;
    frame(plot.gui);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    for (int id : {18, 19, 20, 21}) {
        plot.values[id] += 1;
        frame(plot.gui);
    }
    EXPECT_EQ(plot.computedFor.size(), 1u);
    plot.values[25] = 1;  // the input reference is part of the key
    frame(plot.gui);
    EXPECT_EQ(plot.computedFor.size(), 2u);
}

class PlotCurves : public BoundEditor {
  protected:
    void SetUp() override {
        BoundEditor::SetUp();
        if (!gui->computeCurves) GTEST_SKIP() << "built without the amplifier";
    }
    // Curves once the background core is there (the first calls start its build).
    void waitForCurves(std::vector<double>& now, std::vector<double>& ref) {
        const auto deadline = Clock::now() + std::chrono::seconds(120);  // generous for sanitizer builds
        for (curves(*p, now, ref); now.empty() && Clock::now() < deadline; curves(*p, now, ref))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(now.size(), size_t(PLOT_POINTS));
        ASSERT_EQ(ref.size(), size_t(PLOT_POINTS));
    }
    static int pointNear(double f) {
        return static_cast<int>(std::lround(119 * std::log(f / 20) / std::log(1000.0)));
    }
};

TEST_F(PlotCurves, ReferenceSettingCoincidesAndEditsShapeTheCurve) {
    std::vector<double> now, ref;
    waitForCurves(now, ref);
    for (int i = 0; i < PLOT_POINTS; ++i) EXPECT_NEAR(now[i], ref[i], 1e-9) << "point " << i;
    EXPECT_NEAR(now[pointNear(1000)], 0, 0.5) << "normalised at 1 kHz (the nearest point is 970 Hz)";

    set(r318::P_EQ_LEVEL, 5);
    set(r318::P_EQ_FREQ, 5);
    curves(*p, now, ref);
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
    curves(*p, plainB, ref);
    set(r318::P_B_BRIGHT, 1);
    curves(*p, brightB, ref);
    const int treble = pointNear(5000), bass = pointNear(100);
    EXPECT_GT((brightB[treble] - brightB[bass]) - (plainB[treble] - plainB[bass]), 2) << "bright lifts the treble";
}

// The plot's magnitude against the amplifier itself: a small sine through the complete amplifier (circuit,
// power amplifier and output coupling) at a few plot frequencies, relative to 1 kHz.
TEST_F(PlotCurves, MatchesTheAmplifierDrivenWithSines) {
    std::vector<double> now, ref;
    waitForCurves(now, ref);
    std::unique_ptr<r318::Amp> amp = r318::newAmp(p->sampleRate, 1, nullptr);
    ASSERT_TRUE(amp);
    auto level = [&](double f) {
        r318::Amp a = *amp;
        const double rate = p->sampleRate;
        const int settle = static_cast<int>(0.25 * rate), n = static_cast<int>(std::lround(std::ceil(0.2 * f) / f * rate));
        std::vector<float> buf(settle + n);
        for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<float>(1e-3 * std::sin(2 * M_PI * f * i / rate));
        a.process(buf.data(), static_cast<int>(buf.size()));
        double re = 0, im = 0;
        for (int i = 0; i < n; ++i) {
            const double phase = 2 * M_PI * f * (settle + i) / rate;
            re += buf[settle + i] * std::cos(phase);
            im += buf[settle + i] * std::sin(phase);
        }
        return std::hypot(re, im) / n;
    };
    const double at1k = level(1000);
    for (int i : {pointNear(100), pointNear(400), pointNear(3000)}) {
        const double measured = 20 * std::log10(level(plotFrequency(i)) / at1k);
        EXPECT_NEAR(ref[i], measured, 0.5) << plotFrequency(i) << " Hz";
    }
}

TEST_F(PlotCurves, ThreadFollowsTheRateAndJoinsOnDestroy) {
    std::vector<double> now, ref;
    waitForCurves(now, ref);
    p->sampleRate = 44100;
    curves(*p, now, ref);
    EXPECT_TRUE(now.empty()) << "a core for the old rate is not used";
    waitForCurves(now, ref);
    EXPECT_EQ(p->plotCoreRate, 44100);

    p->sampleRate = 96000;
    curves(*p, now, ref);  // starts a build that destroy aborts and joins
    EXPECT_TRUE(p->plotThread.joinable());
}

}  // namespace
