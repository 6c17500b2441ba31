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
    {R318KNOB[5].x, "MASTER VOL", nullptr, Scale::ZeroToTen},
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

// Pull legend box: the editor lights it as a badge from x - 36 to x + 36, y 42 to 56.
constexpr double PULL_HALF_WIDTH = 36;
constexpr double PULL_TOP = 42;
constexpr double PULL_BOTTOM = 56;
constexpr double PULL_BASELINE = 53;

// Channel switch: lamp window and push-button opening.
constexpr double LAMP_X0 = 532, LAMP_Y0 = 57, LAMP_X1 = 548, LAMP_Y1 = 67;
constexpr double BUTTON_X0 = 524, BUTTON_Y0 = 84, BUTTON_X1 = 556, BUTTON_Y1 = 116;
constexpr double CHANNEL_X = 540;

// Input jacks, HIGH then LOW.
using r318gui::JACK_X;
using r318gui::JACK_Y;

// Engraved section dividers, between the groups of controls.
constexpr double DIVIDERS[] = {488, 712, 1238, 1557, 1668};

// Decorative power section at the right end.
constexpr double POWER_LAMP_X = 1706, POWER_LAMP_Y = 136;
constexpr double POWER_SWITCH_X = 1752, POWER_SWITCH_Y = 136;

// The angle of a knob position p (0..10): 0 at -150 degrees, 10 at +150, 0 degrees pointing up.
constexpr double knobAngleDeg(double p) { return 30 * p - 150; }

}  // namespace panelart
