// Parses arbitrary bytes as a user preset file (the user's folder holds whatever was put there). A file that
// parses loads as values in range, and writing those values out reads back as the same values.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plugin/PresetValues.h"
#include "plugin/UserPresetFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  r318::UserPreset preset;
  std::string error;
  if (!r318::parseUserPreset(text, preset, error)) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  double values[r318::NUM_PARAMS] = {};
  if (!r318::userPresetValues(preset, values, error)) std::abort();  // parsing checked every setting
  for (int id = 0; id < r318::NUM_PARAMS; ++id)
    if (!(values[id] >= r318::PD[id].min && values[id] <= r318::PD[id].max) && r318::presetHolds(id)) std::abort();
  r318::UserPreset again;
  if (!r318::parseUserPreset(r318::formatUserPreset(preset.name, preset.category, preset.description, values), again,
                             error))
    std::abort();
  double reread[r318::NUM_PARAMS] = {};
  if (!r318::userPresetValues(again, reread, error)) std::abort();
  for (int id = 0; id < r318::NUM_PARAMS; ++id)
    if (r318::presetHolds(id) && reread[id] != values[id]) std::abort();
  return 0;
}
