#pragma once
// Geometry of the editor shared by drawing and hit-testing: panel units (1800 x 260, scaled by s = width / 1800)
// and lower units (1200 x 450 below the panel, scaled by t = width / 1200). The lower area holds, from the top,
// the control strip (STRIP_HEIGHT), a row kept for the preset and cabinet-response widgets (ROW_TOP to PLOT_TOP)
// and the response plot (PLOT_TOP to LOWER_HEIGHT).
#include <cmath>

namespace r318gui {

constexpr int N_PARAMS = 27;

constexpr double DESIGN_WIDTH = 1800;
constexpr double DESIGN_HEIGHT = 935;
constexpr double PANEL_HEIGHT = 260;
constexpr double LOWER_WIDTH = 1200;
constexpr double LOWER_HEIGHT = 450;
constexpr double STRIP_HEIGHT = 150;

// The widget row between the strip and the plot, in lower units: the preset row on the left (name,
// previous / next, menu, save, changed mark), the cabinet-response chooser on the right (a button that opens
// the editor's file browser, and its status line). The editor draws only the row's background.
constexpr double ROW_TOP = STRIP_HEIGHT;
constexpr double ROW_HEIGHT = 40;
constexpr double PRESET_X0 = 16, PRESET_X1 = 640;
constexpr double CABINET_X0 = 660, CABINET_X1 = 1184;

// The preset row's parts: previous, the name (which opens the menu), next, the changed mark inside the name's
// box, and save; all from ROW_Y0 to ROW_Y1.
constexpr double ROW_Y0 = ROW_TOP + 8, ROW_Y1 = ROW_TOP + 32;
constexpr double PREV_X0 = PRESET_X0, PREV_X1 = 48;
constexpr double NAME_X0 = 54, NAME_X1 = 470;
constexpr double NEXT_X0 = 476, NEXT_X1 = 508;
constexpr double SAVE_X0 = 560, SAVE_X1 = PRESET_X1;
// The preset menu: columns of entries under their category headings, over the plot from its top left.
constexpr double MENU_X0 = PRESET_X0, MENU_COLUMN_WIDTH = 220, MENU_LINE = 15, MENU_PAD = 6;
constexpr int MENU_ROWS = 16;

constexpr double PLOT_TOP = ROW_TOP + ROW_HEIGHT;
constexpr double PLOT_HEIGHT = LOWER_HEIGHT - PLOT_TOP;
// 1240 x 644 by default: with a host's title bar and frame it fits a 1366 x 768 laptop screen.
constexpr int DEFAULT_WIDTH = 1240;
constexpr int MIN_WIDTH = 700;
constexpr int MAX_WIDTH = 2600;

// Height for a width at the editor's fixed aspect, DESIGN_WIDTH:DESIGN_HEIGHT.
inline int heightFor(int width) { return static_cast<int>(std::lround(DESIGN_HEIGHT * width / DESIGN_WIDTH)); }

inline double panelScale(double width) { return width / DESIGN_WIDTH; }
inline double lowerScale(double width) { return width / LOWER_WIDTH; }

// Element ids: panel knobs 0..12, pull switches 20 + k, channel switch, jacks, the power lamp, lower knobs,
// lever switches (in the strip's order), drive meter rows, the output meter and the input-reference line, the
// preset row's parts; 100 and on are free.
constexpr int N_KNOBS = 13;
constexpr int ID_PULL = 20;
constexpr int ID_CHANNEL = 40;
constexpr int ID_JACK_HIGH = 41;
constexpr int ID_JACK_LOW = 42;
constexpr int ID_POWER = 43;
constexpr int ID_INPUT = 50;
constexpr int ID_OUTPUT = 51;
constexpr int ID_TANK = 52;
constexpr int N_SWITCHES = 4;
constexpr int ID_SWITCH = 60;
constexpr int N_METERS = 6;
constexpr int ID_METER = 70;
constexpr int ID_OUTPUT_METER = 80;
constexpr int ID_REFERENCE = 81;
constexpr int ID_PRESET_PREV = 90;
constexpr int ID_PRESET_NAME = 91;
constexpr int ID_PRESET_NEXT = 92;
constexpr int ID_PRESET_SAVE = 93;

struct KnobPos {
  double x, y, r;
};

constexpr KnobPos R318KNOB[N_KNOBS] = {
    {120, 136, 31},  {224, 136, 31},  {328, 136, 31},  {432, 136, 31},  {766, 136, 31},
    {870, 136, 31},  {974, 136, 31},  {1078, 136, 31}, {1182, 136, 31}, {1294, 136, 31},
    {1398, 136, 31}, {1502, 136, 31}, {1612, 136, 31},
};
constexpr int KPARAM[N_KNOBS] = {0, 1, 2, 3, 7, 8, 9, 10, 11, 14, 15, 16, 23};
constexpr const char* KNAME[N_KNOBS] = {
    "VOLUME (A)", "TREBLE (A)", "MIDDLE (A)", "BASS (A)", "GAIN (B)",  "MASTER VOL (B)", "TREBLE (B)",
    "MIDDLE (B)", "BASS (B)",   "LEVEL",      "Q",        "FREQUENCY", "REVERB",
};
constexpr int KPULL[N_KNOBS] = {4, 5, -1, -1, 12, -1, 13, -1, -1, -1, -1, -1, -1};
constexpr const char* PULLNAME[N_KNOBS] = {
    "PULL FAT (A)", "PULL BRIGHT (A)", "", "", "PULL FAT (B)", "", "PULL BRIGHT (B)", "", "", "", "", "", "",
};
constexpr int LEVEL_KNOB = 9;

// Drive meter rows, in the order of the amplifier's stage meters: lower x 548 on, the bar row i at y 36 + 18 i.
constexpr const char* METER_LABEL[N_METERS] = {"input stage (IC1)", "channel A stages", "ch. B diodes",
                                               "ch. B 2SK30A",      "EQ stages",        "power amp"};
constexpr double METER_X0 = 548, METER_X1 = 820, METER_Y0 = 36, METER_PITCH = 18;

// Lower knobs in the order INPUT, OUTPUT, REVERB TANK; all centred at lower y 72. The input-reference line sits
// under INPUT.
constexpr double KN_X[3] = {985, 1090, 870};
constexpr double LOWER_KNOB_Y = 72;
constexpr double REFERENCE_X = KN_X[0];

// The output meter right of OUTPUT: the clip light, the bar with its scale, the peak reading under it.
constexpr double CLIP_X0 = 1144, CLIP_X1 = 1194, CLIP_Y0 = 28, CLIP_Y1 = 42;
constexpr double OUT_METER_X0 = 1148, OUT_METER_X1 = 1162, OUT_METER_TOP = 48, OUT_METER_BOTTOM = 126;

constexpr double JACK_X[2] = {606, 662};
constexpr double JACK_Y = 136;

// The printed pull legend above a knob with a pull switch, which the editor lights as a badge while pulled.
constexpr double PULL_HALF_WIDTH = 48;
constexpr double PULL_TOP = 36;
constexpr double PULL_BOTTOM = 55;
constexpr double PULL_BASELINE = 50;
constexpr double PULL_FONT = 12;

// The channel lamp's window and the push-button's opening, centred on CHANNEL_X.
constexpr double CHANNEL_X = 540;
constexpr double LAMP_X0 = 527, LAMP_Y0 = 54, LAMP_X1 = 553, LAMP_Y1 = 70;
constexpr double BUTTON_X0 = 524, BUTTON_Y0 = 84, BUTTON_X1 = 556, BUTTON_Y1 = 116;

// The pilot lamp of the power section, at the right end of the panel.
constexpr double POWER_LAMP_X = 1734, POWER_LAMP_Y = 136, POWER_LAMP_R = 15;

// Parameter ids the editor refers to by meaning.
namespace pid {
constexpr int EQ_LEVEL = 14;
constexpr int CHANNEL = 6;
constexpr int JACK = 17;
constexpr int POWER_AMP = 18;
constexpr int INSTRUMENT = 19;
constexpr int OVERSAMPLING = 20;
constexpr int OUTPUT = 21;
constexpr int TAPER = 22;
constexpr int TANK = 24;
constexpr int INPUT_REF = 25;
constexpr int SPEAKER = 26;
}  // namespace pid

// The lever switches' parameters, left to right.
constexpr int SWITCH_PARAM[N_SWITCHES] = {pid::SPEAKER, pid::OVERSAMPLING, pid::POWER_AMP, pid::TAPER};

}  // namespace r318gui
