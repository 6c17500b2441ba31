// The help line of the element under the pointer or being dragged: its name and reading, then what it does in
// a player's words.
#include <cmath>
#include <cstdio>

#include "gui/Gui.h"
#include "gui/HelpWords.h"
#include "gui/Texts.h"

namespace r318gui {

namespace {

constexpr const char* WORDS_SEPARATOR = "  \xe2\x80\x94  ";
constexpr const char* SWITCH_NAME[N_SWITCHES] = {"SPEAKER", "OVERSAMPLING", "POWER AMP", "POT TAPER"};
constexpr const char* SWITCH_POSITIONS[N_SWITCHES][3] = {
    {"OFF", "ON", ""}, {"1x", "2x", "4x"}, {"LINEAR", "CLIP", ""}, {"LOG 15 %", "LOG 10 %", "LINEAR"}};

int position(double v, int last) {
  const long p = std::lround(v);
  return static_cast<int>(p < 0 ? 0 : p > last ? last : p);
}

}  // namespace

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
  } else if (id == ID_POWER) {
    std::snprintf(line, sizeof line, "POWER: %s", processing ? "on, playing" : "on");
  } else if (id >= ID_INPUT && id <= ID_TANK) {
    static constexpr const char* NAMES[3] = {"INPUT", "OUTPUT", "REVERB TANK"};
    char value[64];
    lowerKnobText(id - ID_INPUT, getParam(pid::INSTRUMENT), getParam(pid::OUTPUT), getParam(pid::TANK), value,
                  sizeof value);
    std::snprintf(line, sizeof line, "%s  %s", NAMES[id - ID_INPUT], value);
  } else if (id >= ID_SWITCH && id < ID_SWITCH + N_SWITCHES) {
    const int k = id - ID_SWITCH;
    const int last = SWITCH_POSITIONS[k][2][0] ? 2 : 1;
    std::snprintf(line, sizeof line, "%s: %s", SWITCH_NAME[k],
                  SWITCH_POSITIONS[k][position(getParam(SWITCH_PARAM[k]), last)]);
  } else if (id >= ID_METER && id < ID_METER + N_METERS) {
    char value[32] = "-";
    if (processing) meterText(id - ID_METER, drive[id - ID_METER], value, sizeof value);
    std::snprintf(line, sizeof line, "%s: %s", METER_LABEL[id - ID_METER], value);
  } else if (id == ID_OUTPUT_METER) {
    char value[24];
    outputPeakText(processing, output.held, value, sizeof value);
    std::snprintf(line, sizeof line, "OUTPUT METER: peak %s dBFS%s", value, output.clipLit() ? ", CLIPPED" : "");
  } else if (id == ID_REFERENCE) {
    char value[96];
    referenceText(getParam(pid::INPUT_REF) > 0.5, peakDb, value, sizeof value);
    std::snprintf(line, sizeof line, "INPUT REFERENCE %s", value);
  } else if (id == ID_PRESET_SAVE) {
    std::snprintf(line, sizeof line, "SAVE%s%.100s", saveError.empty() ? "" : ": failed, ", saveError.c_str());
  } else if (id >= ID_PRESET_PREV && id <= ID_PRESET_NEXT) {
    const PresetState preset = readPreset ? readPreset() : PresetState{};
    static constexpr const char* NAMES[3] = {"PREVIOUS PRESET", "PRESET", "NEXT PRESET"};
    std::snprintf(line, sizeof line, "%s: %.60s%s", NAMES[id - ID_PRESET_PREV],
                  preset.name.empty() ? "none loaded" : preset.name.c_str(), preset.changed ? ", changed" : "");
  }
  std::string help = line;
  const char* words = playerWords(id);
  if (!help.empty() && words) help.append(WORDS_SEPARATOR).append(words);
  return help;
}

}  // namespace r318gui
