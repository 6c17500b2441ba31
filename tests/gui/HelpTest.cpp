// Hover help: every control, switch, lamp and meter of the editor names itself and says in a player's words
// what it does, on one line that fits the row it is shown in.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "gui/Gui.h"
#include "gui/Paint.h"

using namespace r318gui;

namespace {

constexpr std::array<double, N_PARAMS> DEFAULTS = {5, 5, 5, 5, 0, 0,   0, 5, 5, 5, 5, 5, 0, 0,
                                                   0, 5, 5, 0, 1, 100, 1, 0, 0, 0, 5, 0, 0};
constexpr const char* SEPARATOR = "  \xe2\x80\x94  ";

struct Element {
  int id;
  bool panel;  // panel units, else lower units
  double x, y;
};

// A point on each element the editor shows, as a player would point at it.
std::vector<Element> everyElement() {
  std::vector<Element> all;
  for (int k = 0; k < N_KNOBS; ++k) all.push_back({k, true, R318KNOB[k].x, R318KNOB[k].y});
  for (int k = 0; k < N_KNOBS; ++k)
    if (KPULL[k] >= 0) all.push_back({ID_PULL + k, true, R318KNOB[k].x, (PULL_TOP + PULL_BOTTOM) / 2});
  all.push_back({ID_CHANNEL, true, CHANNEL_X, (BUTTON_Y0 + BUTTON_Y1) / 2});
  all.push_back({ID_JACK_HIGH, true, JACK_X[0], JACK_Y});
  all.push_back({ID_JACK_LOW, true, JACK_X[1], JACK_Y});
  all.push_back({ID_POWER, true, POWER_LAMP_X, POWER_LAMP_Y});
  for (int j = 0; j < 3; ++j) all.push_back({ID_INPUT + j, false, KN_X[j], LOWER_KNOB_Y});
  static constexpr double SWITCH_X[N_SWITCHES] = {60, 178, 296, 414};
  for (int k = 0; k < N_SWITCHES; ++k) all.push_back({ID_SWITCH + k, false, SWITCH_X[k], 88});
  for (int i = 0; i < N_METERS; ++i) all.push_back({ID_METER + i, false, 720, METER_Y0 + METER_PITCH * i + 6});
  all.push_back({ID_OUTPUT_METER, false, 1170, 90});
  all.push_back({ID_REFERENCE, false, REFERENCE_X, 145});
  const double rowY = (ROW_Y0 + ROW_Y1) / 2;
  all.push_back({ID_PRESET_PREV, false, (PREV_X0 + PREV_X1) / 2, rowY});
  all.push_back({ID_PRESET_NAME, false, 300, rowY});
  all.push_back({ID_PRESET_NEXT, false, (NEXT_X0 + NEXT_X1) / 2, rowY});
  all.push_back({ID_PRESET_SAVE, false, (SAVE_X0 + SAVE_X1) / 2, rowY});
  return all;
}

struct Editor {
  std::array<double, N_PARAMS> values = DEFAULTS;
  Gui gui;
  Editor() {
    gui.width = DEFAULT_WIDTH;
    gui.getParam = [this](int i) { return values[i]; };
    gui.savePreset = [] { return std::string(); };
  }
  // Moves the pointer onto the element; the window point of a panel or lower-area point.
  void pointAt(const Element& e) {
    const double s = panelScale(gui.width), t = lowerScale(gui.width);
    if (e.panel)
      gui.motion(e.x * s, e.y * s);
    else
      gui.motion(e.x * t, PANEL_HEIGHT * s + e.y * t);
  }
};

// Width of the help line as the plot's title row draws it, in lower units.
double drawnWidth(const std::string& line) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
  cairo_t* cr = cairo_create(image);
  const double w = advance(cr, line.c_str(), {13, Weight::Bold});
  cairo_destroy(cr);
  cairo_surface_destroy(image);
  return w;
}

TEST(Help, EveryElementUnderThePointerExplainsItselfOnOneLine) {
  Editor e;
  e.gui.processing = true;
  for (double& d : e.gui.drive) d = 0.5;
  for (const Element& el : everyElement()) {
    e.pointAt(el);
    EXPECT_EQ(e.gui.hover, el.id) << "nothing hit at element " << el.id;
    const std::string help = e.gui.helpText();
    const size_t at = help.find(SEPARATOR);
    ASSERT_NE(at, std::string::npos) << "no player's words for element " << el.id << ": " << help;
    EXPECT_GT(at, 2u) << "no name or reading for element " << el.id << ": " << help;
    EXPECT_GT(help.size() - at, 20u) << help;
    EXPECT_LE(drawnWidth(help), 1182 - 58) << "wider than the title row: " << help;
  }
  e.gui.leave();
  EXPECT_EQ(e.gui.helpText(), "");
}

TEST(Help, SwitchesAndMetersReadTheirState) {
  Editor e;
  e.values[pid::OVERSAMPLING] = 2;
  e.values[pid::POWER_AMP] = 0;
  e.values[pid::SPEAKER] = 1;
  e.gui.drive[5] = 42;
  struct Case {
    int id;
    const char* starts;
  };
  const Case idle[] = {{ID_SWITCH, "SPEAKER: ON"},           {ID_SWITCH + 1, "OVERSAMPLING: 4x"},
                       {ID_SWITCH + 2, "POWER AMP: LINEAR"}, {ID_SWITCH + 3, "POT TAPER: LOG 15 %"},
                       {ID_METER + 5, "power amp: -"},       {ID_POWER, "POWER: on"}};
  e.gui.helpVisible = true;
  for (const Case& c : idle) {
    e.gui.hover = c.id;
    EXPECT_EQ(e.gui.helpText().rfind(std::string(c.starts) + SEPARATOR, 0), 0u) << e.gui.helpText();
  }
  e.gui.processing = true;
  e.gui.hover = ID_METER + 5;
  EXPECT_EQ(e.gui.helpText().rfind(std::string("power amp: 42 W") + SEPARATOR, 0), 0u) << e.gui.helpText();
}

}  // namespace
