#pragma once
// The presets inside the module, as the faces list them (the VST3 program list, the LV2 bundle's presets): read
// through the preset-discovery factory of clap_entry, as a CLAP host's browser indexes them, with no instance.
#include <string>
#include <vector>

#include <clap/entry.h>

namespace r318face {

struct IndexedPreset {
  std::string name, key, description;
};

// Every preset the factory's providers declare inside the module (location kind "plugin"), in the order they
// give them; empty when the module has no preset-discovery factory. User files are left out: they are no part
// of the module. [thread-safe]
std::vector<IndexedPreset> presetsInModule(const clap_plugin_entry_t& entry);

}  // namespace r318face
