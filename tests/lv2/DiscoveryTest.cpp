// What an LV2 host learns from the bundle alone: both plug-ins, their ports with names, symbols, ranges,
// defaults, units and option texts, and the editor. The parameters must read exactly as the CLAP entry
// reports them (what `r318 info` prints), and URIs and symbols must never change: sessions keep them.
#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/time/time.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>

#include <map>

#include "lv2/PortLayout.h"
#include "tests/lv2/LilvWorld.h"
#include "tools/host/r318host.h"

using namespace r318lv2test;

namespace {

const r318host::Module& clapModule() {
  static r318host::Module m(R318_MODULE_PATH);
  return m;
}

struct ClapParam {
  clap_param_info_t info;
  std::map<double, std::string> labels;  // stepped parameters: each step's text
};

std::vector<ClapParam> clapParams() {
  r318host::Host host;
  r318host::Instance inst(clapModule(), host);
  std::vector<ClapParam> params;
  for (uint32_t i = 0; i < inst.params->count(inst.plugin()); ++i) {
    ClapParam p{};
    inst.params->get_info(inst.plugin(), i, &p.info);
    if (p.info.flags & CLAP_PARAM_IS_STEPPED)
      for (double v = p.info.min_value; v <= p.info.max_value; v += 1) p.labels[v] = inst.text(p.info.id, v);
    params.push_back(p);
  }
  return params;
}

bool hasProperty(const LilvPlugin* p, const LilvPort* port, const char* property) {
  return lilv_port_has_property(p, port, uri(property).get());
}

bool isA(const LilvPlugin* p, const LilvPort* port, const char* portClass) {
  return lilv_port_is_a(p, port, uri(portClass).get());
}

// The unit's symbol: LV2's own units carry one, and so does a unit described in the bundle.
std::string unitSymbol(const LilvPlugin* p, const LilvPort* port) {
  const Node unit(lilv_port_get(p, port, uri(LV2_UNITS__unit).get()));
  if (!unit) return "";
  const Node symbol(lilv_world_get(world(), unit.get(), uri(LV2_UNITS__symbol).get(), nullptr));
  return symbol.str();
}

class Discovery : public testing::TestWithParam<uint32_t> {
 protected:
  const LilvPlugin* p = plugin(GetParam());
  const r318lv2::PortLayout layout{29, r318lv2::VARIANTS[GetParam()].channels};
  const LilvPort* port(uint32_t index) const { return lilv_plugin_get_port_by_index(p, index); }
};

}  // namespace

TEST(Bundle, BothPluginsAndTheEditorUnderPinnedUris) {
  ASSERT_NE(plugin(0), nullptr) << "LV2_PATH=" << getenv("LV2_PATH");
  ASSERT_NE(plugin(1), nullptr);
  EXPECT_EQ(pluginUri(0), "urn:clap:com.wrenfield.sorvane-r318-212ii:mono");
  EXPECT_EQ(pluginUri(1), "urn:clap:com.wrenfield.sorvane-r318-212ii:stereo");
  for (uint32_t v : {0u, 1u}) {
    const LilvPlugin* p = plugin(v);
    const Node name(lilv_plugin_get_name(p));
    EXPECT_EQ(name.str(), std::string("Sorvane R318-212II Guitar Amp") + (v ? " (stereo)" : " (mono)"));
    const Node author(lilv_plugin_get_author_name(p));
    EXPECT_EQ(author.str(), "Wrenfield");
    const Node license(
        lilv_world_get(world(), lilv_plugin_get_uri(p), uri("http://usefulinc.com/ns/doap#license").get(), nullptr));
    EXPECT_STREQ(license.get() ? lilv_node_as_uri(license.get()) : "", "https://spdx.org/licenses/GPL-3.0-or-later");
    EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_class_get_uri(lilv_plugin_get_class(p))), LV2_CORE__DistortionPlugin);
    char* library = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_library_uri(p)), nullptr);
    EXPECT_EQ(std::string(library), std::string(R318_LV2_DIR) + "/r318.lv2/r318.so");
    lilv_free(library);

    LilvUIs* uis = lilv_plugin_get_uis(p);
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
    EXPECT_STREQ(lilv_node_as_uri(lilv_ui_get_uri(ui)), "urn:clap:com.wrenfield.sorvane-r318-212ii:ui");
    EXPECT_TRUE(lilv_ui_is_a(ui, uri(LV2_UI__X11UI).get()));
    EXPECT_EQ(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)),
              std::string(lilv_node_as_uri(lilv_plugin_get_library_uri(p))));
    lilv_uis_free(uis);
  }
}

TEST_P(Discovery, ParameterPortsReadAsTheClapEntryReportsThem) {
  ASSERT_NE(p, nullptr);
  const std::vector<ClapParam> params = clapParams();
  ASSERT_EQ(params.size(), layout.params);
  ASSERT_EQ(lilv_plugin_get_num_ports(p), layout.count());
  for (uint32_t i = 0; i < layout.params; ++i) {
    const clap_param_info_t& info = params[i].info;
    SCOPED_TRACE(info.name);
    const LilvPort* port = this->port(layout.param(i));
    EXPECT_TRUE(isA(p, port, LV2_CORE__InputPort) && isA(p, port, LV2_CORE__ControlPort));
    const Node name(lilv_port_get_name(p, port));
    EXPECT_EQ(name.str(), info.name);
    LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
    lilv_port_get_range(p, port, &def, &min, &max);
    EXPECT_EQ(lilv_node_as_float(def), static_cast<float>(info.default_value));
    EXPECT_EQ(lilv_node_as_float(min), static_cast<float>(info.min_value));
    EXPECT_EQ(lilv_node_as_float(max), static_cast<float>(info.max_value));
    lilv_node_free(def);
    lilv_node_free(min);
    lilv_node_free(max);

    const bool stepped = info.flags & CLAP_PARAM_IS_STEPPED;
    EXPECT_EQ(hasProperty(p, port, LV2_CORE__integer), stepped);
    EXPECT_EQ(hasProperty(p, port, LV2_CORE__enumeration), stepped);
    std::map<double, std::string> points;
    LilvScalePoints* sp = lilv_port_get_scale_points(p, port);
    LILV_FOREACH(scale_points, it, sp) {
      const LilvScalePoint* point = lilv_scale_points_get(sp, it);
      points[lilv_node_as_float(lilv_scale_point_get_value(point))] =
          lilv_node_as_string(lilv_scale_point_get_label(point));
    }
    lilv_scale_points_free(sp);
    EXPECT_EQ(points, params[i].labels);
  }
}

// Symbols name the ports in saved sessions and presets: renaming one loses users' settings.
TEST_P(Discovery, PinnedSymbolsAndUnits) {
  ASSERT_NE(p, nullptr);
  const char* const SYMBOLS[] = {"a_volume",
                                 "a_treble",
                                 "a_middle",
                                 "a_bass",
                                 "a_pull_fat",
                                 "a_pull_bright",
                                 "channel",
                                 "b_gain",
                                 "b_master_volume",
                                 "b_treble",
                                 "b_middle",
                                 "b_bass",
                                 "b_pull_fat",
                                 "b_pull_bright",
                                 "eq_level",
                                 "eq_q",
                                 "eq_frequency",
                                 "input_jack",
                                 "power_amp",
                                 "instrument_level",
                                 "oversampling",
                                 "output_level",
                                 "pot_taper",
                                 "reverb",
                                 "reverb_tank_nonlinearity",
                                 "input_reference",
                                 "speaker",
                                 "cabinet_response",
                                 "cabinet_response_level"};
  // The parameters added after the others came follow the other ports, which keep their indices.
  EXPECT_EQ(layout.param(26), 26u);
  EXPECT_EQ(layout.param(27), layout.time() + 1);
  for (uint32_t i = 0; i < layout.params; ++i) {
    EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(p, port(layout.param(i)))), SYMBOLS[i]);
    const std::string unit = unitSymbol(p, port(layout.param(i)));
    EXPECT_EQ(unit, i == 19 ? "mV" : i == 21 || i == 28 ? "dB" : "") << SYMBOLS[i];
  }
  const Node db(lilv_port_get(p, port(21), uri(LV2_UNITS__unit).get()));
  EXPECT_STREQ(lilv_node_as_uri(db.get()), LV2_UNITS__db) << "LV2's own unit where it has one";
}

TEST_P(Discovery, BypassLatencyAndAudioPorts) {
  ASSERT_NE(p, nullptr);
  const LilvPort* enabled =
      lilv_plugin_get_port_by_designation(p, uri(LV2_CORE__InputPort).get(), uri(LV2_CORE__enabled).get());
  ASSERT_NE(enabled, nullptr);
  EXPECT_EQ(lilv_port_get_index(p, enabled), layout.enabled());
  EXPECT_TRUE(hasProperty(p, enabled, LV2_CORE__toggled));
  LilvNode* def = nullptr;
  lilv_port_get_range(p, enabled, &def, nullptr, nullptr);
  EXPECT_EQ(lilv_node_as_float(def), 1.0f) << "enabled unless the host bypasses";
  lilv_node_free(def);

  EXPECT_EQ(lilv_plugin_get_latency_port_index(p), layout.latency());
  EXPECT_TRUE(hasProperty(p, port(layout.latency()), LV2_CORE__reportsLatency));
  EXPECT_TRUE(isA(p, port(layout.latency()), LV2_CORE__OutputPort));

  const Node audio = uri(LV2_CORE__AudioPort), in = uri(LV2_CORE__InputPort), out = uri(LV2_CORE__OutputPort);
  EXPECT_EQ(lilv_plugin_get_num_ports_of_class(p, audio.get(), in.get(), nullptr), layout.channels);
  EXPECT_EQ(lilv_plugin_get_num_ports_of_class(p, audio.get(), out.get(), nullptr), layout.channels);
  for (uint32_t c = 0; c < layout.channels; ++c) {
    EXPECT_TRUE(isA(p, port(layout.audioIn(c)), LV2_CORE__AudioPort) &&
                isA(p, port(layout.audioIn(c)), LV2_CORE__InputPort));
    EXPECT_TRUE(isA(p, port(layout.audioOut(c)), LV2_CORE__AudioPort) &&
                isA(p, port(layout.audioOut(c)), LV2_CORE__OutputPort));
  }
  // Ports added later come last: hosts that keep port indices in saved sessions find every earlier port where
  // it always was (the audio ports right after the latency port, the parameters added since after the time port).
  EXPECT_EQ(layout.enabled(), 27u);
  EXPECT_EQ(layout.audioIn(0), layout.latency() + 1);
  EXPECT_EQ(layout.freeWheeling(), layout.audioOut(layout.channels - 1) + 1);
  EXPECT_EQ(layout.param(r318lv2::PortLayout::LEADING_PARAMS), layout.time() + 1);
  EXPECT_EQ(layout.param(layout.params - 1), layout.count() - 1);
  const Node position = uri(LV2_TIME__Position);
  EXPECT_TRUE(isA(p, port(layout.time()), LV2_ATOM__AtomPort) && isA(p, port(layout.time()), LV2_CORE__InputPort));
  EXPECT_TRUE(lilv_port_supports_event(p, port(layout.time()), position.get())) << "takes the transport position";
  EXPECT_TRUE(hasProperty(p, port(layout.time()), LV2_CORE__connectionOptional));
}

INSTANTIATE_TEST_SUITE_P(MonoAndStereo, Discovery, testing::Values(0u, 1u),
                         [](const testing::TestParamInfo<uint32_t>& i) { return i.param ? "Stereo" : "Mono"; });
