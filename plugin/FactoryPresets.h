#pragma once
// The factory presets: one table that every face shows (the CLAP preset browser, the VST3 program list, the LV2
// presets, `r318 --preset`). Their settings are written as `r318 -p` takes them ("B: Gain=7"); parameters a
// preset holds but does not name take their defaults (see PresetValues.h). [thread-safe]
#include <string>

#include "plugin/Params.h"

namespace r318 {

constexpr int MAX_PRESET_SETTINGS = 16;

struct FactoryPreset {
  const char* key;  // fixed: hosts and sessions name the preset by it, so it is never changed or reused
  const char* name;
  const char* category;
  const char* description;                        // one line
  const char* settings[MAX_PRESET_SETTINGS + 1];  // "NAME=VALUE", ended by a null
};

// The table in its fixed order: new presets are appended, none is removed or moved (VST3 program numbers).
int factoryPresetCount();
const FactoryPreset& factoryPreset(int index);
// The preset with this key, null when there is none.
const FactoryPreset* findFactoryPreset(const std::string& key);

// The values `current` takes when `preset` loads: the held parameters from the preset, the others unchanged.
// False, with the reason in `error`, when a setting does not parse (the test of the table rules that out).
bool factoryPresetValues(const FactoryPreset& preset, double values[NUM_PARAMS], std::string& error);

}  // namespace r318
