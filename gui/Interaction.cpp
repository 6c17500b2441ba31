// Hit-testing and the knob, switch and jack edits the mouse makes.
#include <algorithm>
#include <cmath>

#include "gui/Gui.h"

namespace r318gui {

namespace {

constexpr double DOUBLE_CLICK_SECONDS = 0.35;
constexpr double INPUT_DEFAULT_POSITION = 5.406910566064481;  // 100 mV

bool threePositions(int param) { return param == pid::OVERSAMPLING || param == pid::TAPER; }

}  // namespace

Gui::LowerPoint Gui::toLower(double x, double y) const {
  const double t = lowerScale(width);
  return {x / t, (y - PANEL_HEIGHT * panelScale(width)) / t};
}

int Gui::hitKnob(double x, double y) const {
  const double s = panelScale(width);
  const double px = x / s, py = y / s;
  for (int k = 0; k < N_KNOBS; ++k) {
    const double dx = px - R318KNOB[k].x, dy = py - R318KNOB[k].y;
    if (dx * dx + dy * dy <= 1624.09) return k;
  }
  const auto [lx, ly] = toLower(x, y);
  for (int j = 0; j < 3; ++j) {
    const double dx = lx - KN_X[j], dy = ly - LOWER_KNOB_Y;
    if (dx * dx + dy * dy <= 1024) return ID_INPUT + j;
  }
  return -1;
}

int Gui::hitPanel(double x, double y) const {
  const double s = panelScale(width);
  const double px = x / s, py = y / s;
  if (py < PULL_TOP - 2) return -1;
  const bool onChannel = std::fabs(px - CHANNEL_X) <= 22;
  if (py <= PULL_BOTTOM + 2) {
    for (int k : {0, 1, 4, 6})
      if (std::fabs(px - R318KNOB[k].x) <= PULL_HALF_WIDTH + 2) return ID_PULL + k;
    return onChannel && py >= LAMP_Y0 - 4 ? ID_CHANNEL : -1;
  }
  if (onChannel && py <= 122) return ID_CHANNEL;
  for (int j = 0; j < 2; ++j) {
    const double dx = px - JACK_X[j], dy = py - JACK_Y;
    if (dx * dx + dy * dy <= 729) return ID_JACK_HIGH + j;
  }
  const double lampDx = px - POWER_LAMP_X, lampDy = py - POWER_LAMP_Y;
  if (lampDx * lampDx + lampDy * lampDy <= (POWER_LAMP_R + 6) * (POWER_LAMP_R + 6)) return ID_POWER;
  return -1;
}

int Gui::hitColumn(double x, double y) const {
  const auto [lx, ly] = toLower(x, y);
  if (ly < 26 || ly > 148 || lx < 28) return -1;
  if (lx <= 148) return pid::SPEAKER;
  if (lx <= 266) return pid::OVERSAMPLING;
  if (lx <= 384) return pid::POWER_AMP;
  if (lx <= 502) return pid::TAPER;
  return -1;
}

int Gui::hitLower(double x, double y) const {
  if (const int column = hitColumn(x, y); column >= 0)
    for (int k = 0; k < N_SWITCHES; ++k)
      if (SWITCH_PARAM[k] == column) return ID_SWITCH + k;
  if (hitReferenceLine(x, y)) return ID_REFERENCE;
  if (const int element = hitPresetRow(x, y); element >= 0) return element;
  const auto [lx, ly] = toLower(x, y);
  if (lx >= CLIP_X0 - 4 && lx <= LOWER_WIDTH && ly >= CLIP_Y0 - 2 && ly <= STRIP_HEIGHT) return ID_OUTPUT_METER;
  if (lx >= METER_X0 && lx <= METER_X1 && ly >= METER_Y0 - 3) {
    const int row = static_cast<int>((ly - (METER_Y0 - 3)) / METER_PITCH);
    if (row < N_METERS) return ID_METER + row;
  }
  return -1;
}

bool Gui::hitReferenceLine(double x, double y) const {
  const auto [lx, ly] = toLower(x, y);
  return std::fabs(lx - REFERENCE_X) < 85 && ly > 136 && ly < 154;
}

int Gui::knobParam(int id) {
  if (id >= 0 && id < N_KNOBS) return KPARAM[id];
  if (id == ID_INPUT) return pid::INSTRUMENT;
  if (id == ID_OUTPUT) return pid::OUTPUT;
  if (id == ID_TANK) return pid::TANK;
  return -1;
}

double Gui::knobVal(int id) const {
  const int param = knobParam(id);
  if (param < 0 || !getParam) return 0;
  const double v = getParam(param);
  if (id == ID_INPUT) return 10 * std::log(std::clamp(v, 1.0, 5000.0)) / std::log(5000.0);
  if (id == ID_OUTPUT) return (v + 36) / 6;
  if (id == LEVEL_KNOB) return v + 5;
  return v;
}

void Gui::setKnob(int id, double position) {
  const int param = knobParam(id);
  if (param < 0 || !setParam) return;
  const double p = std::clamp(position, 0.0, 10.0);
  double v = std::round(10 * p) / 10;
  if (id == ID_INPUT) v = std::round(std::pow(5000.0, p / 10));
  if (id == ID_OUTPUT) v = std::round(2 * (6 * p - 36)) / 2;
  if (id == LEVEL_KNOB) v -= 5;
  setParam(param, v);
}

double Gui::doubleClickPosition(int id) {
  if (id == ID_INPUT) return INPUT_DEFAULT_POSITION;
  if (id == ID_OUTPUT) return 6;
  return 5;
}

void Gui::clickPanel(int id) {
  if (!getParam || !setParam) return;
  auto toggleParam = [this](int param) { setParam(param, getParam(param) <= 0.5 ? 1 : 0); };
  if (id >= ID_PULL && id < ID_PULL + N_KNOBS) {
    if (KPULL[id - ID_PULL] >= 0) toggleParam(KPULL[id - ID_PULL]);
  } else if (id == ID_CHANNEL) {
    toggleParam(pid::CHANNEL);
  } else if (id == ID_JACK_HIGH || id == ID_JACK_LOW) {
    setParam(pid::JACK, id == ID_JACK_HIGH ? 0 : 1);
  }
}

void Gui::moveSwitch(int param, int direction) {
  if (!getParam || !setParam) return;
  const double v = getParam(param);
  if (threePositions(param)) {
    const long step = direction == 0 ? 1 : direction;
    setParam(param, static_cast<double>(std::clamp(std::lround(v) + step, 0L, 2L)));
  } else if (direction < 0) {
    setParam(param, 1);
  } else if (direction > 0) {
    setParam(param, 0);
  } else {
    setParam(param, v <= 0.5 ? 1 : 0);
  }
}

bool Gui::press(int button, double x, double y, double seconds) {
  if (menuOpen) {
    if (button == 1 || button == 3) pressPresetMenu(x, y);
    return true;
  }
  if (button == 4 || button == 5) {
    const int knob = hitKnob(x, y);
    const int column = knob < 0 ? hitColumn(x, y) : -1;
    if (knob >= 0)
      setKnob(knob, knobVal(knob) + (button == 4 ? 0.2 : -0.2));
    else if (column >= 0)
      moveSwitch(column, button == 4 ? -1 : +1);
    return true;
  }
  if (button != 1) return false;
  if (hitReferenceLine(x, y)) {
    if (getParam && getParam(pid::INPUT_REF) > 0.5) {
      if (setParam) setParam(pid::INPUT_REF, 0);
    } else if (resetPeak) {
      resetPeak();
    }
    return true;
  }
  if (const int knob = hitKnob(x, y); knob >= 0) {
    const bool doubleClick = knob == lastClickKnob && seconds - lastClickTime < DOUBLE_CLICK_SECONDS;
    if (doubleClick) {
      setKnob(knob, doubleClickPosition(knob));
    } else {
      draggedKnob = knob;
      dragY = y;
      dragValue = knobVal(knob);
      if (gesture) gesture(knobParam(knob), true);
    }
    helpVisible = true;
    lastClickTime = seconds;
    lastClickKnob = knob;
    return true;
  }
  if (const int element = hitPanel(x, y); element >= 0) {
    clickPanel(element);
    return true;
  }
  if (const int element = hitPresetRow(x, y); element >= 0) {
    if (element == ID_PRESET_NAME)
      openPresetMenu();
    else if (element == ID_PRESET_SAVE)
      saveError = savePreset();
    else
      stepPreset(element == ID_PRESET_NEXT ? +1 : -1);
    return true;
  }
  if (const int column = hitColumn(x, y); column >= 0) {
    if (threePositions(column))
      moveSwitch(column, toLower(x, y).y < 88 ? -1 : +1);
    else
      moveSwitch(column, 0);
    return true;
  }
  return false;
}

bool Gui::release(int button) {
  if (button != 1 || draggedKnob < 0) return false;
  if (gesture) gesture(knobParam(draggedKnob), false);
  draggedKnob = -1;
  return true;
}

bool Gui::motion(double x, double y) {
  if (draggedKnob >= 0) {
    // 250 panel units (or 200 lower units) of travel turn a knob from 0 to 10.
    const double perPixel = draggedKnob < N_KNOBS ? 0.04 / panelScale(width) : 0.05 / lowerScale(width);
    setKnob(draggedKnob, dragValue + (dragY - y) * perPixel);
    return true;
  }
  if (menuOpen) {
    const int entry = hitPresetMenu(x, y);
    const bool changed = entry != menuHover;
    menuHover = entry;
    return changed;
  }
  int over = hitKnob(x, y);
  if (over < 0) over = hitPanel(x, y);
  if (over < 0) over = hitLower(x, y);
  const bool changed = over != hover;
  hover = over;
  helpVisible = hover >= 0;
  return changed;
}

bool Gui::leave() {
  const bool changed = hover >= 0;
  hover = -1;
  if (draggedKnob < 0) helpVisible = false;
  return changed;
}

}  // namespace r318gui
