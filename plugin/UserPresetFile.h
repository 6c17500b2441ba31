#pragma once
// User presets: small text files in the user's preset folder, read by the CLAP preset browser, `r318 --preset`
// and the editor. The first line says what the file is, a header of "name:", "category:" and "description:"
// lines follows, a blank line ends it, and then come the settings as "NAME=VALUE" lines with parameter names:
//
//   R318 preset
//   name: Warm Clean
//   category: Clean
//   description: Channel A, a little fat
//
//   Channel (A/B)=A
//   A: Volume=4.5
//
// Lines beginning with "#" are comments. A damaged file is refused whole, with the line that is wrong.
// [thread-safe]
#include <string>
#include <vector>

#include "plugin/Params.h"

namespace r318 {

extern const char USER_PRESET_EXTENSION[];  // "r318preset", without the dot

struct UserPreset {
  std::string name, category, description;
  std::vector<std::string> settings;  // "NAME=VALUE", each checked
};

// Reads a preset file's text; false, with "line N: why" in `error`, when it is damaged.
bool parseUserPreset(const std::string& text, UserPreset& preset, std::string& error);

// Reads and parses the file at `path` (refused beyond 64 KiB); false, with the reason in `error`.
bool readUserPresetFile(const std::string& path, UserPreset& preset, std::string& error);

// The values `values` takes when `preset` loads: the held parameters from the preset, the others unchanged.
bool userPresetValues(const UserPreset& preset, double values[NUM_PARAMS], std::string& error);

// The text of a preset file holding the held parameters of `values`, each as its shortest exact figure or its
// label.
std::string formatUserPreset(const std::string& name, const std::string& category, const std::string& description,
                             const double values[NUM_PARAMS]);

// The user's preset folder: $XDG_DATA_HOME/r318/presets, else ~/.local/share/r318/presets; empty when neither
// variable gives an absolute path.
std::string userPresetFolder();

}  // namespace r318
