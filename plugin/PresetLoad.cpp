// The preset-load extension: a preset the discovery factory named (a factory key, or a user file) loads on the
// main thread. Only the parameters a preset holds change; the audio thread takes them over as it takes any
// state load, through the parameters' own glides and the switches' fades, so a load does not click.
#include <algorithm>
#include <string>

#include "plugin/Extensions.h"
#include "plugin/FactoryPresets.h"
#include "plugin/Plugin.h"
#include "plugin/UserPresetFile.h"

namespace r318 {

namespace {

const clap_host_preset_load_t* hostPresetLoad(const Plugin& p) {
  if (!p.host || !p.host->get_extension) return nullptr;
  for (const char* id : {CLAP_EXT_PRESET_LOAD, CLAP_EXT_PRESET_LOAD_COMPAT})
    if (auto* ext = static_cast<const clap_host_preset_load_t*>(p.host->get_extension(p.host, id))) return ext;
  return nullptr;
}

// The values after loading the preset at `location`/`key` over `values`, and its name; false, with the reason,
// when none loads.
bool presetValuesAt(uint32_t kind, const char* location, const char* key, double values[NUM_PARAMS], std::string& name,
                    std::string& error) {
  if (kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN) {
    const FactoryPreset* preset = key ? findFactoryPreset(key) : nullptr;
    if (!preset) {
      error = std::string("no factory preset has the key \"") + (key ? key : "") + "\"";
      return false;
    }
    name = preset->name;
    return factoryPresetValues(*preset, values, error);
  }
  if (kind == CLAP_PRESET_DISCOVERY_LOCATION_FILE && location) {
    UserPreset preset;
    if (!readUserPresetFile(location, preset, error) || !userPresetValues(preset, values, error)) return false;
    name = preset.name.empty() ? "Untitled" : preset.name;
    return true;
  }
  error = "no preset at this location";
  return false;
}

// [main-thread]
bool pl_from_location(const clap_plugin_t* plugin, uint32_t kind, const char* location, const char* key) {
  return loadPresetAndTell(*Plugin::from(plugin), kind, location, key);
}

}  // namespace

const clap_plugin_preset_load_t EXT_PRESET_LOAD = {pl_from_location};

bool loadPresetAndTell(Plugin& p, uint32_t kind, const char* location, const char* key) {
  const clap_host_preset_load_t* host = hostPresetLoad(p);
  std::string error;
  if (!loadPreset(p, kind, location, key, error)) {
    if (host && host->on_error) host->on_error(p.host, kind, location, key, 0, error.c_str());
    return false;
  }
  if (host && host->loaded) host->loaded(p.host, kind, location, key);
  return true;
}

bool loadPreset(Plugin& p, uint32_t kind, const char* location, const char* key, std::string& error) {
  double values[NUM_PARAMS];
  for (int id = 0; id < NUM_PARAMS; ++id) values[id] = p.value(id);
  std::string name;
  if (!presetValuesAt(kind, location, key, values, name, error)) return false;
  for (int id = 0; id < NUM_PARAMS; ++id) p.shared.values[id].store(values[id]);
  LoadedPreset& loaded = p.loadedPreset;
  loaded.kind = kind;
  loaded.location = location ? location : "";
  loaded.key = key ? key : "";
  loaded.name = name;
  std::copy(values, values + NUM_PARAMS, loaded.values);
  p.shared.valuesChanged = true;
  announceValues(p);
  return true;
}

}  // namespace r318
