#pragma once
// Where everything sits on the front panel, in picture pixels (1800 x 260). The editor draws pointers, the lamp
// colour, the button cap and the plug on top of this picture at the same coordinates: the knob and jack
// positions come from the editor's own layout, and the rest must stay in step with its drawing code.
#include "gui/Layout.h"

namespace panelart {

constexpr int WIDTH = int(r318gui::DESIGN_WIDTH);
constexpr int HEIGHT = int(r318gui::PANEL_HEIGHT);

using r318gui::N_KNOBS;
using r318gui::R318KNOB;
// Every knob sits on one row with one cap size (the editor's pointer runs from 0.25 r to 0.92 r).
constexpr double KNOB_Y = R318KNOB[0].y;
constexpr double KNOB_R = R318KNOB[0].r;

enum class Scale { ZeroToTen, PlusMinusFive, QShape, Frequency };

struct KnobArt {
  double x;
  const char* legend;  // printed above the knob
  const char* pull;    // printed pull-switch legend above it, or null
  Scale scale;
};

constexpr KnobArt KNOBS[N_KNOBS] = {
    {R318KNOB[0].x, "VOLUME", "PULL FAT", Scale::ZeroToTen},
    {R318KNOB[1].x, "TREBLE", "PULL BRIGHT", Scale::ZeroToTen},
    {R318KNOB[2].x, "MIDDLE", nullptr, Scale::ZeroToTen},
    {R318KNOB[3].x, "BASS", nullptr, Scale::ZeroToTen},
    {R318KNOB[4].x, "GAIN", "PULL FAT", Scale::ZeroToTen},
    {R318KNOB[5].x, "MASTER", nullptr, Scale::ZeroToTen},
    {R318KNOB[6].x, "TREBLE", "PULL BRIGHT", Scale::ZeroToTen},
    {R318KNOB[7].x, "MIDDLE", nullptr, Scale::ZeroToTen},
    {R318KNOB[8].x, "BASS", nullptr, Scale::ZeroToTen},
    {R318KNOB[9].x, "LEVEL", nullptr, Scale::PlusMinusFive},
    {R318KNOB[10].x, "Q", nullptr, Scale::QShape},
    {R318KNOB[11].x, "FREQUENCY", nullptr, Scale::Frequency},
    {R318KNOB[12].x, "REVERB", nullptr, Scale::ZeroToTen},
};

constexpr bool knobsShareRowAndSize() {
  for (r318gui::KnobPos const& k : R318KNOB)
    if (k.y != KNOB_Y || k.r != KNOB_R) return false;
  return true;
}
static_assert(knobsShareRowAndSize(), "the knob art draws every knob on one row with one cap size");

// Pull legend box (the editor lights it as a badge) and the channel switch's lamp and button.
using r318gui::BUTTON_X0;
using r318gui::BUTTON_X1;
using r318gui::BUTTON_Y0;
using r318gui::BUTTON_Y1;
using r318gui::CHANNEL_X;
using r318gui::LAMP_X0;
using r318gui::LAMP_X1;
using r318gui::LAMP_Y0;
using r318gui::LAMP_Y1;
using r318gui::PULL_BASELINE;
using r318gui::PULL_BOTTOM;
using r318gui::PULL_FONT;
using r318gui::PULL_HALF_WIDTH;
using r318gui::PULL_TOP;

// Sizes of the printing, in picture pixels. The editor shows the panel at 0.69 of its size by default, and the
// smallest print must still read there (a cap height of 0.73 of the size: 15 gives 7.5 px on screen).
constexpr double HEADING_SIZE = 16;
constexpr double LEGEND_SIZE = 15;
constexpr double NUMERAL_SIZE = 16;
constexpr double SMALL_SIZE = 15;

// Input jacks, HIGH then LOW.
using r318gui::JACK_X;
using r318gui::JACK_Y;

// Engraved section dividers, between the groups of controls.
constexpr double DIVIDERS[] = {488, 712, 1238, 1557, 1668};

// The power section at the right end: a pilot lamp only. The plug-in is switched on and off (bypassed) by the
// host, so the panel shows no switch that would do nothing.
constexpr double POWER_LAMP_X = r318gui::POWER_LAMP_X, POWER_LAMP_Y = r318gui::POWER_LAMP_Y;

// The angle of a knob position p (0..10): 0 at -150 degrees, 10 at +150, 0 degrees pointing up.
constexpr double knobAngleDeg(double p) { return 30 * p - 150; }

}  // namespace panelart
