#pragma once
// The factory presets `r318 demo` and `r318 bench` use, as the -p arguments a user would type, so they go through
// the same name and value checks against the plug-in.
#include <string>
#include <vector>

#include "plugin/FactoryPresets.h"

namespace r318cli {

struct Preset {
  std::string name;      // for tables and messages
  std::string fileName;  // demo output, without the folder: the preset's key
  std::vector<std::string> params;
};

inline Preset fromFactory(const char* key) {
  const r318::FactoryPreset* p = r318::findFactoryPreset(key);
  Preset preset{p->name, std::string(p->key) + ".wav", {}};
  for (const char* const* s = p->settings; *s; ++s) preset.params.push_back(*s);
  return preset;
}

inline const std::vector<Preset>& demoPresets() {
  static const std::vector<Preset> presets = {fromFactory("clean-a"), fromFactory("crunch-b-reverb"),
                                              fromFactory("high-gain-b-speaker")};
  return presets;
}

inline const Preset& highGainPreset() { return demoPresets()[2]; }

}  // namespace r318cli
