#pragma once
// The presets the editor offers and the one an instance last loaded: the factory bank in its table order, then
// the user folder's files by file name (in any case), and the values the loaded preset set, so that the editor
// can tell when the sound has been changed since. [main-thread]
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/Params.h"

namespace r318 {

// A preset as the preset-load extension names it (location kind, location, load key), with what the editor shows.
struct PresetChoice {
  uint32_t kind;
  std::string location, key;
  std::string name, category;
};

// The factory presets, then the readable files of the user's preset folder (category "User"), read afresh.
std::vector<PresetChoice> presetChoices();

// The preset an instance loaded last, and the values it left; `name` is empty before any load.
struct LoadedPreset {
  uint32_t kind = 0;
  std::string location, key, name;
  double values[NUM_PARAMS] = {};
};

// Whether a parameter a preset holds differs in `values` from what `preset` set; false before any load.
bool presetChanged(const LoadedPreset& preset, const double values[NUM_PARAMS]);

// Whether `choice` names the preset loaded last.
bool isLoaded(const LoadedPreset& preset, const PresetChoice& choice);

}  // namespace r318
