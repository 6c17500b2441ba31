#pragma once
// Where everything sits on the front panel, in picture pixels (1800 x 260). The editor draws pointers, the lamp
// colour, the button cap and the plug on top of this picture at the same coordinates, so these numbers must stay
// in step with the editor's own layout.

namespace panelart {

constexpr int WIDTH = 1800;
constexpr int HEIGHT = 260;

constexpr double KNOB_Y = 136;
constexpr double KNOB_R = 31;  // the cap; the editor's pointer runs from 0.25 r to 0.92 r

enum class Scale { ZeroToTen, PlusMinusFive, QShape, Frequency };

struct KnobArt {
    double x;
    const char* legend;    // printed above the knob
    const char* pull;      // printed pull-switch legend above it, or null
    Scale scale;
};

constexpr int N_KNOBS = 13;
constexpr KnobArt KNOBS[N_KNOBS] = {
    {120, "VOLUME", "PULL FAT", Scale::ZeroToTen},
    {224, "TREBLE", "PULL BRIGHT", Scale::ZeroToTen},
    {328, "MIDDLE", nullptr, Scale::ZeroToTen},
    {432, "BASS", nullptr, Scale::ZeroToTen},
    {766, "GAIN", "PULL FAT", Scale::ZeroToTen},
    {870, "MASTER VOL", nullptr, Scale::ZeroToTen},
    {974, "TREBLE", "PULL BRIGHT", Scale::ZeroToTen},
    {1078, "MIDDLE", nullptr, Scale::ZeroToTen},
    {1182, "BASS", nullptr, Scale::ZeroToTen},
    {1294, "LEVEL", nullptr, Scale::PlusMinusFive},
    {1398, "Q", nullptr, Scale::QShape},
    {1502, "FREQUENCY", nullptr, Scale::Frequency},
    {1612, "REVERB", nullptr, Scale::ZeroToTen},
};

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
constexpr double JACK_X[2] = {606, 662};
constexpr double JACK_Y = 136;

// Engraved section dividers, between the groups of controls.
constexpr double DIVIDERS[] = {488, 712, 1238, 1557, 1668};

// Decorative power section at the right end.
constexpr double POWER_LAMP_X = 1706, POWER_LAMP_Y = 136;
constexpr double POWER_SWITCH_X = 1752, POWER_SWITCH_Y = 136;

// The angle of a knob position p (0..10): 0 at -150 degrees, 10 at +150, 0 degrees pointing up.
constexpr double knobAngleDeg(double p) { return 30 * p - 150; }

}  // namespace panelart
