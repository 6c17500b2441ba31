// The presets the editor steps through and lists, and the changed mark.
#include "plugin/PresetChoices.h"

#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <cmath>

#include "clapcompat/ClapCompat.h"
#include "plugin/FactoryPresets.h"
#include "plugin/PresetValues.h"
#include "plugin/UserPresetFile.h"

namespace r318 {

namespace {

bool hasPresetExtension(const std::string& file) {
  const std::string tail = std::string(".") + USER_PRESET_EXTENSION;
  return file.size() > tail.size() && file.compare(file.size() - tail.size(), tail.size(), tail) == 0;
}

// The preset files of `folder`, sorted by name; none when it cannot be read.
std::vector<std::string> presetFiles(const std::string& folder) {
  std::vector<std::string> files;
  DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
  if (!dir) return files;
  while (const dirent* entry = ::readdir(dir))
    if (entry->d_name[0] != '.' && hasPresetExtension(entry->d_name)) files.push_back(entry->d_name);
  ::closedir(dir);
  std::sort(files.begin(), files.end(),
            [](const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) < 0; });
  return files;
}

}  // namespace

std::vector<PresetChoice> presetChoices() {
  std::vector<PresetChoice> choices;
  for (int i = 0; i < factoryPresetCount(); ++i) {
    const FactoryPreset& preset = factoryPreset(i);
    choices.push_back({CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "", preset.key, preset.name, preset.category});
  }
  const std::string folder = userPresetFolder();
  for (const std::string& file : presetFiles(folder)) {
    const std::string path = folder + "/" + file;
    UserPreset preset;
    std::string error;
    if (readUserPresetFile(path, preset, error))
      choices.push_back({CLAP_PRESET_DISCOVERY_LOCATION_FILE, path, "",
                         preset.name.empty() ? file.substr(0, file.rfind('.')) : preset.name, "User"});
  }
  return choices;
}

bool presetChanged(const LoadedPreset& preset, const double values[NUM_PARAMS]) {
  if (preset.name.empty()) return false;
  for (int id = 0; id < NUM_PARAMS; ++id)
    if (presetHolds(id) && std::fabs(values[id] - preset.values[id]) > 1e-9) return true;
  return false;
}

bool isLoaded(const LoadedPreset& preset, const PresetChoice& choice) {
  return !preset.name.empty() && preset.kind == choice.kind && preset.location == choice.location &&
         preset.key == choice.key;
}

}  // namespace r318
