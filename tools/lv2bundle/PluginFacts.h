#pragma once
// What the LV2 description says about the plug-in, read from the module through its CLAP entry alone: the
// descriptor, every parameter with its range, option texts and unit, and the presets inside the module.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace r318lv2bundle {

struct ScalePoint {
  double value;
  std::string label;
};

struct ParamFacts {
  std::string name;
  std::string symbol;  // LV2 port symbol, unique within the plug-in
  std::string unit;    // the unit the value texts carry ("dB", "mV"), or "" for none
  double min = 0.0, max = 0.0, def = 0.0;
  bool stepped = false;
  std::vector<ScalePoint> scalePoints;  // stepped parameters: every step with its text
};

// A preset inside the module, with the values of the parameters it holds (by their index, which is the port's).
struct PresetFacts {
  std::string key, name, description;
  std::vector<std::pair<std::size_t, double>> values;
};

struct PluginFacts {
  std::string id, name, vendor, version, description;
  std::vector<std::string> features;
  std::vector<ParamFacts> params;    // in the order of the params extension, which is the order of the ports
  bool hasEditor = false;            // an X11 editor to embed
  bool hasCabinetResponse = false;   // a cabinet response file to load, a property hosts can set
  std::vector<PresetFacts> presets;  // from the preset-discovery factory, loaded through "clap.preset-load"
};

// Throws std::runtime_error when the module cannot be loaded or offers no plug-in.
PluginFacts readFacts(const std::string& modulePath);

// The unit symbol right after the number a value text starts with: "+3.0 dB" gives "dB", "100 mV (-20.8 dBu)"
// gives "mV", "5.0 (500 Hz)" and "5.0" give "".
std::string unitOf(const std::string& valueText);

// An LV2 port symbol from a parameter name: lower case, words joined by '_', an explanation in parentheses
// left out. "B: Pull Fat (gain)" gives "b_pull_fat".
std::string portSymbol(const std::string& name);

}  // namespace r318lv2bundle
