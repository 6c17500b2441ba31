#include "tools/lv2bundle/PluginFacts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>
#include <stdexcept>

#include <clap/ext/gui.h>

#include "clapcompat/CabinetResponse.h"
#include "clapcompat/ClapCompat.h"
#include "face/PresetIndex.h"
#include "tools/host/r318host.h"

namespace r318lv2bundle {

namespace {

ParamFacts paramFacts(const r318host::Instance& inst, const clap_param_info_t& info) {
  ParamFacts p;
  p.name = info.name;
  p.symbol = portSymbol(p.name);
  p.min = info.min_value;
  p.max = info.max_value;
  p.def = info.default_value;
  p.stepped = (info.flags & CLAP_PARAM_IS_STEPPED) != 0;
  if (p.stepped)
    for (double v = std::ceil(p.min); v <= p.max; v += 1.0) p.scalePoints.push_back({v, inst.text(info.id, v)});
  else
    p.unit = unitOf(inst.text(info.id, p.def));
  return p;
}

// Port symbols must differ; a name that would repeat one gets its position appended.
void makeSymbolsUnique(std::vector<ParamFacts>& params) {
  std::set<std::string> taken;
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (!taken.insert(params[i].symbol).second) params[i].symbol.append(1, '_').append(std::to_string(i));
    taken.insert(params[i].symbol);
  }
}

// Every parameter at its default, or at a value away from it.
void setAll(r318host::Instance& inst, const std::vector<ParamFacts>& params, bool awayFromDefault) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    const ParamFacts& p = params[i];
    inst.setByFlush(static_cast<clap_id>(i), !awayFromDefault ? p.def : p.def != p.max ? p.max : p.min);
  }
}

std::vector<double> valuesAfterLoading(r318host::Instance& inst, const clap_plugin_preset_load_t& load,
                                       const std::string& key, std::size_t count) {
  if (!load.from_location(inst.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, key.c_str()))
    throw std::runtime_error("the plug-in does not load its own preset " + key);
  std::vector<double> values(count);
  for (std::size_t i = 0; i < count; ++i) values[i] = inst.value(static_cast<clap_id>(i));
  return values;
}

// A preset holds the parameters it sets to the same value whatever they were before: it is loaded over the
// defaults and over other values, and the parameters that agree are its own.
PresetFacts presetFacts(r318host::Instance& inst, const clap_plugin_preset_load_t& load,
                        const std::vector<ParamFacts>& params, const r318face::IndexedPreset& preset) {
  setAll(inst, params, false);
  const std::vector<double> overDefaults = valuesAfterLoading(inst, load, preset.key, params.size());
  setAll(inst, params, true);
  const std::vector<double> overOthers = valuesAfterLoading(inst, load, preset.key, params.size());
  PresetFacts facts{preset.key, preset.name, preset.description, {}};
  for (std::size_t i = 0; i < params.size(); ++i)
    if (overDefaults[i] == overOthers[i]) facts.values.emplace_back(i, overDefaults[i]);
  return facts;
}

std::vector<PresetFacts> presetsOf(const r318host::Module& module, r318host::Instance& inst,
                                   const std::vector<ParamFacts>& params) {
  const std::vector<r318face::IndexedPreset> indexed = r318face::presetsInModule(module.entry());
  auto* load = static_cast<const clap_plugin_preset_load_t*>(inst.extension(CLAP_EXT_PRESET_LOAD));
  if (indexed.empty()) return {};
  if (!load) throw std::runtime_error("the module lists presets but cannot load them");
  std::vector<PresetFacts> presets;
  for (const r318face::IndexedPreset& p : indexed) presets.push_back(presetFacts(inst, *load, params, p));
  return presets;
}

}  // namespace

PluginFacts readFacts(const std::string& modulePath) {
  r318host::Module module(modulePath);
  const clap_plugin_descriptor_t* d = module.descriptor(0);
  if (!d) throw std::runtime_error(modulePath + " describes no plug-in");
  PluginFacts facts;
  facts.id = d->id;
  facts.name = d->name ? d->name : "";
  facts.vendor = d->vendor ? d->vendor : "";
  facts.version = d->version ? d->version : "";
  facts.description = d->description ? d->description : "";
  for (const char* const* f = d->features; f && *f; ++f) facts.features.emplace_back(*f);

  r318host::Host host;
  r318host::Instance inst(module, host, d->id);
  if (!inst.params) throw std::runtime_error(modulePath + " has no parameters extension");
  const uint32_t count = inst.params->count(inst.plugin());
  for (uint32_t i = 0; i < count; ++i) {
    clap_param_info_t info{};
    if (!inst.params->get_info(inst.plugin(), i, &info))
      throw std::runtime_error("no information on parameter " + std::to_string(i));
    facts.params.push_back(paramFacts(inst, info));
  }
  makeSymbolsUnique(facts.params);
  auto* gui = static_cast<const clap_plugin_gui_t*>(inst.extension(CLAP_EXT_GUI));
  facts.hasEditor = gui && gui->is_api_supported(inst.plugin(), CLAP_WINDOW_API_X11, false);
  facts.hasCabinetResponse = inst.plugin()->get_extension(inst.plugin(), R318_EXT_CABINET_RESPONSE) != nullptr;
  facts.presets = presetsOf(module, inst, facts.params);
  return facts;
}

std::string unitOf(const std::string& valueText) {
  const char* text = valueText.c_str();
  char* end = nullptr;
  std::strtod(text, &end);
  if (end == text || *end != ' ') return "";
  std::string token;
  for (const char* c = end + 1; *c && *c != ' '; ++c) token += *c;
  const bool word = !token.empty() && std::all_of(token.begin(), token.end(),
                                                  [](unsigned char c) { return std::isalpha(c) || c == '%'; });
  return word ? token : "";
}

std::string portSymbol(const std::string& name) {
  const std::string head = name.substr(0, name.find(" ("));
  std::string symbol;
  bool gap = false;
  for (unsigned char c : head) {
    if (!std::isalnum(c)) {
      gap = true;
      continue;
    }
    if (gap && !symbol.empty()) symbol += '_';
    symbol += static_cast<char>(std::tolower(c));
    gap = false;
  }
  // A symbol is a C identifier: it may not be empty or start with a digit.
  if (symbol.empty() || std::isdigit(static_cast<unsigned char>(symbol[0]))) symbol = "p_" + symbol;
  return symbol;
}

}  // namespace r318lv2bundle
