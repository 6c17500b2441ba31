// The LV2 presets as a host meets them through lilv: both plug-ins list every factory preset with its label and
// comment, and each preset sets exactly the ports a preset holds, to the values the CLAP preset-load gives.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>

#include <map>
#include <string>

#include "plugin/FactoryPresets.h"
#include "plugin/PresetValues.h"
#include "tests/lv2/LilvWorld.h"

using namespace r318lv2test;

namespace {

struct LoadedPreset {
  std::string label, comment;
  std::map<std::string, double> ports;  // by symbol
};

// Every preset lilv relates to `plugin`, loaded as a host loads one, by URI.
std::map<std::string, LoadedPreset> presetsOf(const LilvPlugin* plugin) {
  std::map<std::string, LoadedPreset> out;
  const Node presetClass = uri(LV2_PRESETS__Preset), label = uri(LILV_NS_RDFS "label"),
             comment = uri(LILV_NS_RDFS "comment");
  LilvNodes* related = lilv_plugin_get_related(plugin, presetClass.get());
  LILV_FOREACH(nodes, i, related) {
    const LilvNode* preset = lilv_nodes_get(related, i);
    lilv_world_load_resource(world(), preset);
    LoadedPreset& loaded = out[lilv_node_as_uri(preset)];
    loaded.label = Node(lilv_world_get(world(), preset, label.get(), nullptr)).str();
    loaded.comment = Node(lilv_world_get(world(), preset, comment.get(), nullptr)).str();
    LilvState* state = lilv_state_new_from_world(world(), urids().lv2Map(), preset);
    EXPECT_NE(state, nullptr) << lilv_node_as_uri(preset);
    if (!state) continue;
    lilv_state_emit_port_values(
        state,
        [](const char* symbol, void* data, const void* value, uint32_t size, uint32_t type) {
          if (size == sizeof(float) && type == urids().map(LV2_ATOM__Float))
            (*static_cast<std::map<std::string, double>*>(data))[symbol] = *static_cast<const float*>(value);
        },
        &loaded.ports);
    lilv_state_free(state);
  }
  lilv_nodes_free(related);
  return out;
}

}  // namespace

TEST(Lv2Presets, BothPluginsListEveryFactoryPresetWithTheValuesOfTheTable) {
  for (uint32_t variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant);
    const LilvPlugin* plugin = r318lv2test::plugin(variant);
    ASSERT_NE(plugin, nullptr);
    const std::map<std::string, LoadedPreset> presets = presetsOf(plugin);
    ASSERT_EQ(presets.size(), size_t(r318::factoryPresetCount()));
    for (int i = 0; i < r318::factoryPresetCount(); ++i) {
      const r318::FactoryPreset& table = r318::factoryPreset(i);
      SCOPED_TRACE(table.key);
      const auto found = presets.find(r318lv2::uriUnder(CLAP_ID, (std::string("preset:") + table.key).c_str()));
      ASSERT_NE(found, presets.end());
      const LoadedPreset& p = found->second;
      EXPECT_EQ(p.label, table.name);
      EXPECT_EQ(p.comment, table.description);
      double expected[r318::NUM_PARAMS];
      for (int id = 0; id < r318::NUM_PARAMS; ++id) expected[id] = r318::PD[id].def;
      std::string error;
      ASSERT_TRUE(r318::factoryPresetValues(table, expected, error)) << error;
      std::size_t held = 0;
      for (int id = 0; id < r318::NUM_PARAMS; ++id) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, id);
        const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
        const auto value = p.ports.find(symbol);
        if (!r318::presetHolds(id)) {
          EXPECT_EQ(value, p.ports.end()) << symbol << " is the player's";
          continue;
        }
        ++held;
        ASSERT_NE(value, p.ports.end()) << symbol;
        EXPECT_EQ(value->second, static_cast<float>(expected[id])) << symbol;
      }
      EXPECT_EQ(p.ports.size(), held);
    }
  }
}
