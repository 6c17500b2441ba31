// The output meter's feed: what the audio thread plays reaches the editor's bar and clip light through the
// shared atomics, as the timer takes them over.
#include <algorithm>
#include <cmath>
#include <memory>

#include "gui/Gui.h"
#include "plugin/Editor.h"
#include "tests/plugin/InProcess.h"

using namespace r318test;

class OutputMeterFeed : public InProcess {};

float peakOf(const Signal& s) {
  float peak = 0;
  for (float x : s) peak = std::max(peak, std::fabs(x));
  return peak;
}

TEST_F(OutputMeterFeed, AnOverLightsTheClipForAMomentAndQuietPlayingDoesNot) {
  inst.setByFlush(r318::P_OUTPUT_LEVEL, 24);
  ACTIVATE_OR_SKIP();
  std::unique_ptr<r318gui::Gui> gui(r318::bindEditor(p));

  // A tenth of a second makes one reading; +24 dB of output level puts the amplifier well over full scale.
  const Signal loud = runMono(sine(4800 + 512, 220, 0.5));
  const double reading = p.shared.outputPeak.load();
  EXPECT_GT(reading, 1.0);
  EXPECT_LE(reading, peakOf(loud)) << "the reading is the output's own peak";
  r318::takeOverState(p, *gui);
  EXPECT_TRUE(gui->output.clipLit());
  EXPECT_DOUBLE_EQ(gui->output.held, reading);

  inst.setByFlush(r318::P_OUTPUT_LEVEL, -36);
  runMono(sine(2 * 4800 + 512, 220, 0.5));
  EXPECT_LT(p.shared.outputPeak.load(), 0.1);
  int lit = 0;
  for (int tick = 0; tick < 3 * r318gui::OutputMeter::CLIP_TICKS && gui->output.clipLit(); ++tick, ++lit)
    r318::takeOverState(p, *gui);
  EXPECT_EQ(lit, r318gui::OutputMeter::CLIP_TICKS) << "lit for two seconds of ticks after the last over";
}
