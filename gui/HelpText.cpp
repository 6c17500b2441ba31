// The help line of the element under the pointer or being dragged.
#include <cstdio>

#include "gui/Gui.h"
#include "gui/Texts.h"

namespace r318gui {

std::string Gui::helpText() const {
  if (!helpVisible || (draggedKnob < 0 && hover == -1) || !getParam) return {};
  const int id = draggedKnob >= 0 ? draggedKnob : hover;
  char line[128] = {};
  if (id >= 0 && id < N_KNOBS) {
    const int pull = KPULL[id];
    const double v = KPARAM[id] >= 0 ? getParam(KPARAM[id]) : 0;
    knobText(id, v, getParam(pid::TAPER), pull >= 0 && getParam(pull) > 0.5, line, sizeof line);
  } else if (id >= ID_PULL && id < ID_PULL + N_KNOBS && KPULL[id - ID_PULL] >= 0) {
    const bool pulled = getParam(KPULL[id - ID_PULL]) > 0.5;
    std::snprintf(line, sizeof line, "%s: %s (click to %s)", PULLNAME[id - ID_PULL], pulled ? "PULLED" : "pushed in",
                  pulled ? "push in" : "pull");
  } else if (id == ID_CHANNEL) {
    std::snprintf(line, sizeof line, "A/B: channel %s (click to switch)", getParam(pid::CHANNEL) > 0.5 ? "B" : "A");
  } else if (id == ID_JACK_HIGH || id == ID_JACK_LOW) {
    const bool low = getParam(pid::JACK) > 0.5;
    if (id == ID_JACK_HIGH)
      std::snprintf(line, sizeof line, "INPUT HIGH (1 Mohm)%s", low ? "" : " - plugged in");
    else
      std::snprintf(line, sizeof line, "INPUT LOW (60 kohm, -12 dB)%s", low ? " - plugged in" : "");
  } else if (id >= ID_INPUT && id <= ID_TANK) {
    lowerKnobText(id - ID_INPUT, getParam(pid::INSTRUMENT), getParam(pid::OUTPUT), getParam(pid::TANK), line,
                  sizeof line);
  }
  return line;
}

}  // namespace r318gui
