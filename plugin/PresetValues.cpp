#include "plugin/PresetValues.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "plugin/CLocale.h"

namespace r318 {

namespace {

// The ids a preset holds. Parameters added later stay out until someone decides they are part of the tone.
constexpr ParamId HELD[] = {
    P_A_VOLUME, P_A_TREBLE,  P_A_MIDDLE,     P_A_BASS, P_A_FAT,  P_A_BRIGHT,          P_CHANNEL,  P_B_GAIN,
    P_B_MASTER, P_B_TREBLE,  P_B_MIDDLE,     P_B_BASS, P_B_FAT,  P_B_BRIGHT,          P_EQ_LEVEL, P_EQ_Q,
    P_EQ_FREQ,  P_POWER_AMP, P_OUTPUT_LEVEL, P_TAPER,  P_REVERB, P_TANK_NONLINEARITY, P_SPEAKER};

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Appends rather than `"\"" + text`, which GCC 12 warns about wrongly (-Wrestrict).
std::string quoted(const std::string& text) { return std::string(1, '"').append(text).append(1, '"'); }

bool beginsWith(const char* text, const std::string& start) { return std::string(text).rfind(start, 0) == 0; }

// The one label of a stepped parameter that `text` begins or that begins with `text`; -1 when none or several.
int labelOf(int id, const std::string& text) {
  int found = -1;
  for (int i = 0; i < PD[id].count; ++i) {
    const std::string label = PD[id].labels[i];
    if (label == text) return i;
    if (!text.empty() && beginsWith(PD[id].labels[i], text)) {
      if (found >= 0) return -1;
      found = i;
    }
  }
  return found;
}

// A sign, then a digit or a point and a digit: a figure, where the plug-in would read any other text as 0.
bool startsWithNumber(const std::string& text) {
  std::size_t i = text[0] == '+' || text[0] == '-' ? 1 : 0;
  if (i < text.size() && text[i] >= '0' && text[i] <= '9') return true;
  return i + 1 < text.size() && text[i] == '.' && text[i + 1] >= '0' && text[i + 1] <= '9';
}

// The shortest figure that reads back as `v` exactly.
std::string exactFigure(double v) {
  CLocale c;
  char text[40];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    if (std::strtod(text, nullptr) == v) break;
  }
  return text;
}

}  // namespace

bool presetHolds(int id) {
  for (ParamId held : HELD)
    if (held == id) return true;
  return false;
}

int presetParamByName(const std::string& name) {
  int found = -1;
  for (int id = 0; id < NUM_PARAMS; ++id) {
    if (name == PD[id].name) return id;
    if (!name.empty() && beginsWith(PD[id].name, name)) {
      if (found >= 0) found = -2;
      if (found == -1) found = id;
    }
  }
  return found < 0 ? -1 : found;
}

bool presetSettingValue(int id, const std::string& text, double& value) {
  if (isStepped(id)) {
    const int label = labelOf(id, text);
    if (label >= 0) {
      value = PD[id].min + label;
      return true;
    }
  }
  if (text.empty() || !startsWithNumber(text)) return false;
  const double v = textToValue(id, text.c_str());
  if (!std::isfinite(v) || v < PD[id].min || v > PD[id].max) return false;
  if (isStepped(id) && v != std::floor(v)) return false;
  value = v;
  return true;
}

bool applyPresetSetting(const std::string& setting, double values[NUM_PARAMS], std::string& error) {
  const std::size_t eq = setting.find_last_of('=');
  if (eq == std::string::npos) {
    error = quoted(setting) + " is no NAME=VALUE setting";
    return false;
  }
  const std::string name = trimmed(setting.substr(0, eq)), text = trimmed(setting.substr(eq + 1));
  const int id = presetParamByName(name);
  if (id < 0) {
    error = quoted(name) + " names no parameter (or several)";
    return false;
  }
  if (!presetHolds(id)) {
    error = quoted(PD[id].name) + " is set by the player, not by presets";
    return false;
  }
  if (!presetSettingValue(id, text, values[id])) {
    error = quoted(text) + " is no value of " + quoted(PD[id].name);
    return false;
  }
  return true;
}

void resetHeldValues(double values[NUM_PARAMS]) {
  for (ParamId id : HELD) values[id] = PD[id].def;
}

std::vector<std::string> heldSettings(const double values[NUM_PARAMS]) {
  std::vector<std::string> settings;
  for (ParamId id : HELD) {
    const double v = clampToRange(id, values[id]);
    const bool labelled = isStepped(id) && v == std::floor(v);
    settings.push_back(std::string(PD[id].name) + "=" +
                       (labelled ? std::string(PD[id].labels[static_cast<int>(v - PD[id].min)]) : exactFigure(v)));
  }
  return settings;
}

}  // namespace r318
