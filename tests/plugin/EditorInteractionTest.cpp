// Mouse input on the editor turns into parameter edits, and those reach the host as gestures and values.
#include <gtest/gtest.h>

#include "tests/plugin/EditorFixture.h"

using namespace r318gui;
using namespace r318::test;

namespace {

class Interaction : public BoundEditor {
 protected:
  // Button 1 press at time `seconds` on panel knob k's centre.
  void pressKnob(int k, double seconds, int button = 1) {
    gui->press(button, panelX(R318KNOB[k].x), panelY(136), seconds);
  }
  void pressLower(double x, double y, double seconds, int button = 1) {
    gui->press(button, lowerX(x), lowerY(y), seconds);
  }
};

TEST_F(Interaction, DragTurnsAKnobInsideOneGesture) {
  const double y0 = panelY(136);
  pressKnob(2, 10.0);
  EXPECT_EQ(gui->draggedKnob, 2);
  gui->motion(panelX(328), y0 - panelY(25));  // 25 panel units up: one position
  EXPECT_DOUBLE_EQ(value(2), 6.0);
  gui->motion(panelX(328), y0 - panelY(60));
  EXPECT_DOUBLE_EQ(value(2), 7.4);
  gui->motion(panelX(328), y0 - panelY(400));
  EXPECT_DOUBLE_EQ(value(2), 10.0) << "clamped at the top";
  gui->motion(panelX(328), y0 + panelY(400));
  EXPECT_DOUBLE_EQ(value(2), 0.0) << "clamped at the bottom";
  EXPECT_EQ(gui->hover, -1) << "hover does not follow the pointer during a drag";
  gui->release(1);
  EXPECT_EQ(gui->draggedKnob, -1);
  EXPECT_EQ(hostEvents(),
            (std::vector<HostEvent>{{1, 2, 0}, {0, 2, 6.0}, {0, 2, 7.4}, {0, 2, 10.0}, {0, 2, 0.0}, {2, 2, 0}}));
}

TEST_F(Interaction, LowerKnobsDragOnTheirOwnScale) {
  pressLower(KN_X[1], 72, 10.0);                          // OUTPUT at 0 dB, position 6
  gui->motion(lowerX(KN_X[1]), lowerY(72) - lowerX(20));  // 20 lower units: one position, 6 dB
  EXPECT_DOUBLE_EQ(value(r318::P_OUTPUT_LEVEL), 6.0);
  gui->release(1);
}

TEST_F(Interaction, WheelStepsAndDoubleClicks) {
  pressLower(KN_X[1], 72, 1.0, 4);
  EXPECT_DOUBLE_EQ(value(r318::P_OUTPUT_LEVEL), 1.0) << "0.2 position = 1.2 dB, on the 0.5 dB grid";
  pressLower(KN_X[1], 72, 1.1, 4);
  EXPECT_DOUBLE_EQ(value(r318::P_OUTPUT_LEVEL), 2.0);
  std::vector<HostEvent> twoSteps = edit(r318::P_OUTPUT_LEVEL, 1.0);
  for (const HostEvent& e : edit(r318::P_OUTPUT_LEVEL, 2.0)) twoSteps.push_back(e);
  EXPECT_EQ(hostEvents(), twoSteps) << "each wheel step is a gesture of its own";

  struct Case {
    int id;
    double position;
    int param;
    double expected;
  };
  const Case positions[] = {{ID_INPUT, 10, 19, 5000},   {ID_INPUT, 0, 19, 1},     {ID_INPUT, 20, 19, 5000},
                            {ID_OUTPUT, 0, 21, -36},    {ID_TANK, 3.33, 24, 3.3}, {LEVEL_KNOB, 0, 14, -5},
                            {LEVEL_KNOB, 7.46, 14, 2.5}};
  for (const Case& c : positions) {
    gui->setKnob(c.id, c.position);
    EXPECT_DOUBLE_EQ(value(c.param), c.expected) << c.id << " at " << c.position;
  }

  struct Reset {
    int id;
    double start;
    int param;
    double expected;
  };
  const Reset resets[] = {{ID_INPUT, 250, 19, 100}, {LEVEL_KNOB, 2.5, 14, 0}, {12, 8, 23, 5}, {ID_OUTPUT, -6, 21, 0}};
  double clock = 100;
  for (const Reset& r : resets) {
    set(r.param, r.start);
    const double x = r.id < N_KNOBS ? panelX(R318KNOB[r.id].x) : lowerX(KN_X[r.id - ID_INPUT]);
    const double y = r.id < N_KNOBS ? panelY(136) : lowerY(72);
    gui->press(1, x, y, clock);
    gui->release(1);
    gui->press(1, x, y, clock + 0.3);
    EXPECT_EQ(gui->draggedKnob, -1) << "a double-click starts no drag";
    EXPECT_DOUBLE_EQ(value(r.param), r.expected) << "double-click on " << r.id;
    clock += 10;
  }
}

TEST_F(Interaction, PressesOnDifferentKnobsAreSingleClicks) {
  pressKnob(0, 5.0);
  gui->release(1);
  pressKnob(1, 5.1);
  EXPECT_EQ(gui->draggedKnob, 1);
  EXPECT_EQ(p->edits.gesture, 1);
  gui->release(1);
  pressKnob(1, 5.5);
  EXPECT_EQ(gui->draggedKnob, 1) << "0.4 s later is no double-click";
  gui->release(1);
  hostEvents();
}

TEST_F(Interaction, LeverSwitchesAndJacks) {
  set(r318::P_OVERSAMPLING, 0);
  pressLower(178, 70, 1);  // upper half at 1x
  EXPECT_DOUBLE_EQ(value(r318::P_OVERSAMPLING), 0);
  EXPECT_TRUE(hostEvents().empty()) << "nothing changed, nothing queued";
  for (double expected : {1.0, 2.0, 2.0}) {
    pressLower(178, 110, 1);
    EXPECT_DOUBLE_EQ(value(r318::P_OVERSAMPLING), expected);
  }
  pressLower(414, 60, 1, 5);  // wheel down on POT TAPER
  EXPECT_DOUBLE_EQ(value(r318::P_TAPER), 1);

  pressLower(60, 100, 1);
  EXPECT_DOUBLE_EQ(value(r318::P_SPEAKER), 1) << "click toggles";
  pressLower(60, 100, 1);
  EXPECT_DOUBLE_EQ(value(r318::P_SPEAKER), 0);
  pressLower(60, 100, 1, 4);
  EXPECT_DOUBLE_EQ(value(r318::P_SPEAKER), 1) << "wheel up is ON";
  pressLower(60, 100, 1, 5);
  EXPECT_DOUBLE_EQ(value(r318::P_SPEAKER), 0) << "wheel down is OFF";
  pressLower(300, 100, 1);
  EXPECT_DOUBLE_EQ(value(r318::P_POWER_AMP), 0);
  hostEvents();

  gui->press(1, panelX(662), panelY(136), 1);
  EXPECT_DOUBLE_EQ(value(r318::P_INPUT_JACK), 1);
  EXPECT_EQ(hostEvents(), edit(r318::P_INPUT_JACK, 1));
  gui->press(1, panelX(662), panelY(130), 2);
  EXPECT_TRUE(hostEvents().empty()) << "the LOW jack when already plugged queues nothing";
  gui->press(1, panelX(540), panelY(100), 3);
  EXPECT_DOUBLE_EQ(value(r318::P_CHANNEL), 1);
  gui->press(1, panelX(974), panelY(48), 4);
  EXPECT_DOUBLE_EQ(value(r318::P_B_BRIGHT), 1) << "the pull band above TREBLE (B)";
  gui->press(1, panelX(328), panelY(48), 5);
  EXPECT_EQ(hostEvents().size(), 6u) << "MIDDLE (A) has no pull switch";
}

TEST_F(Interaction, ReferenceLineResetsPeakOrGoesBackToAuto) {
  p->shared.inputPeak = 0.4;
  pressLower(REFERENCE_X, 146, 1);
  EXPECT_TRUE(p->shared.peakResetRequested.load());
  EXPECT_DOUBLE_EQ(p->shared.inputPeak.load(), 0);
  set(r318::P_INPUT_REFERENCE, 1);
  pressLower(REFERENCE_X, 146, 2);
  EXPECT_DOUBLE_EQ(value(r318::P_INPUT_REFERENCE), 0);
}

TEST_F(Interaction, HoverChangesOnlyAtElementEdges) {
  EXPECT_TRUE(gui->motion(panelX(120), panelY(136)));
  EXPECT_EQ(gui->hover, 0);
  EXPECT_TRUE(gui->helpVisible);
  EXPECT_FALSE(gui->motion(panelX(130), panelY(140))) << "same knob";
  EXPECT_TRUE(gui->motion(panelX(120 + 41), panelY(136))) << "just past the hit radius";
  EXPECT_EQ(gui->hover, -1);
  EXPECT_FALSE(gui->helpVisible);
  gui->motion(panelX(606), panelY(136));
  EXPECT_EQ(gui->hover, ID_JACK_HIGH);
  EXPECT_TRUE(gui->leave());
  EXPECT_EQ(gui->hover, -1);
  EXPECT_FALSE(gui->leave());

  pressKnob(3, 1);
  EXPECT_FALSE(gui->leave()) << "hover was already clear";
  EXPECT_TRUE(gui->helpVisible) << "a running drag keeps its help line";
  gui->release(1);
}

TEST_F(Interaction, HitShapesAtTheirEdges) {
  struct Case {
    double x, y;  // panel units
    int knob, panel;
  };
  const Case cases[] = {
      {120, 136 + 40.2, 0, -1}, {120, 136 + 40.4, -1, -1}, {120, 33.9, -1, -1},     {120 + 50, 34, -1, 20},
      {540, 49, -1, -1},        {540, 50, -1, 40},         {540 + 22, 122, -1, 40}, {540, 123, -1, -1},
      {606 + 27, 136, -1, 41},  {662, 136 + 27, -1, 42},   {1612, 136, 12, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gui->hitKnob(panelX(c.x), panelY(c.y)), c.knob) << c.x << ", " << c.y;
    EXPECT_EQ(gui->hitPanel(panelX(c.x), panelY(c.y)), c.panel) << c.x << ", " << c.y;
  }
}

TEST_F(Interaction, PowerIsAPilotLampAndNoControl) {
  // Bypassing belongs to the host; a click on the lamp edits nothing and sends the host nothing.
  double before[r318::NUM_PARAMS];
  for (int i = 0; i < r318::NUM_PARAMS; ++i) before[i] = value(i);
  gui->press(1, panelX(POWER_LAMP_X), panelY(POWER_LAMP_Y), 10.0);
  gui->release(1);
  for (int i = 0; i < r318::NUM_PARAMS; ++i) EXPECT_EQ(value(i), before[i]) << i;
  EXPECT_TRUE(hostEvents().empty());
  gui->motion(panelX(POWER_LAMP_X), panelY(POWER_LAMP_Y));
  EXPECT_EQ(gui->hover, ID_POWER);
}

TEST_F(Interaction, HelpLines) {
  struct Case {
    int element;
    const char* expected;
  };
  set(r318::P_A_FAT, 1);
  set(r318::P_EQ_LEVEL, 2.5);
  set(r318::P_TAPER, 1);
  const Case cases[] = {
      {0, "VOLUME (A)  5.0  (pot 10 %, log 10 %) - FAT"},
      {1, "TREBLE (A)  5.0  (pot 10 %, log 10 %)"},
      {9, "LEVEL  +2.5  (center = flat)"},
      {10, "Q  5.0  (log 10 %; left = broad, right = narrow)"},
      {11, "FREQUENCY  5.0  (about 500 Hz)"},
      {12, "REVERB  0.0  (pot 0 %, linear; spring tank)"},
      {20, "PULL FAT (A): PULLED (click to push in)"},
      {26, "PULL BRIGHT (B): pushed in (click to pull)"},
      {40, "A/B: channel A (click to switch)"},
      {41, "INPUT HIGH (1 Mohm) - plugged in"},
      {42, "INPUT LOW (60 kohm, -12 dB)"},
      {50, "INPUT  100 mV \xc2\xb7 -20.8 dBu"},
  };
  // Each line gives the element's name and reading, then what it does after a dash.
  auto reading = [this] { return gui->helpText().substr(0, gui->helpText().find("  \xe2\x80\x94  ")); };
  for (const Case& c : cases) {
    gui->hover = c.element;
    gui->helpVisible = true;
    EXPECT_EQ(reading(), c.expected);
  }
  set(r318::P_TAPER, 0);
  gui->hover = 0;
  EXPECT_EQ(reading(), "VOLUME (A)  5.0  (pot 15 %, log 15 %) - FAT");
  gui->helpVisible = false;
  EXPECT_EQ(gui->helpText(), "");
}

}  // namespace
