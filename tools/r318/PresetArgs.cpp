#include "tools/r318/PresetArgs.h"

#include <filesystem>

#include "plugin/FactoryPresets.h"
#include "plugin/PresetValues.h"
#include "plugin/UserPresetFile.h"

namespace r318cli {

namespace {

// A file is meant when the text names one, has a folder in it or ends in the preset files' extension.
bool meansFile(const std::string& text) {
  std::error_code ec;
  return text.find('/') != std::string::npos || std::filesystem::is_regular_file(text, ec) ||
         std::filesystem::path(text).extension() == std::string(".") + r318::USER_PRESET_EXTENSION;
}

std::string knownKeys() {
  std::string keys;
  for (int i = 0; i < r318::factoryPresetCount(); ++i)
    keys += (i ? ", " : "") + std::string(r318::factoryPreset(i).key);
  return keys;
}

}  // namespace

std::vector<std::string> presetSettings(const std::string& keyOrFile) {
  double values[r318::NUM_PARAMS] = {};
  std::string error;
  if (const r318::FactoryPreset* preset = r318::findFactoryPreset(keyOrFile)) {
    if (!r318::factoryPresetValues(*preset, values, error)) throw CliError("preset " + keyOrFile + ": " + error);
  } else if (meansFile(keyOrFile)) {
    r318::UserPreset preset;
    if (!r318::readUserPresetFile(keyOrFile, preset, error) || !r318::userPresetValues(preset, values, error))
      throw CliError(error);
  } else {
    throw CliError("no factory preset has the key \"" + keyOrFile + "\" (keys: " + knownKeys() +
                   "; a user preset is given by its file)");
  }
  return r318::heldSettings(values);
}

std::vector<std::string> withPreset(const std::string& keyOrFile, const std::vector<std::string>& params) {
  if (keyOrFile.empty()) return params;
  std::vector<std::string> all = presetSettings(keyOrFile);
  all.insert(all.end(), params.begin(), params.end());
  return all;
}

}  // namespace r318cli
