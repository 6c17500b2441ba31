#pragma once
// An in-process plug-in instance with an editor bound to it as the host's create would bind it, without any
// window: mouse input goes straight to the editor's handlers, and what the host would receive is read back
// through a parameter flush.
#include <gtest/gtest.h>

#include <clap/ext/params.h>

#include <string>
#include <vector>

#include "gui/Gui.h"
#include "plugin/Editor.h"
#include "plugin/Extensions.h"
#include "plugin/Plugin.h"
#include "tools/host/Events.h"
#include "tools/host/Host.h"

namespace r318::test {

using r318gui::Gui;

struct HostEvent {
  int kind;  // r318::GuiEv kinds: 0 value, 1 gesture begin, 2 gesture end
  int param;
  double value;
  bool operator==(const HostEvent&) const = default;
};

inline void PrintTo(const HostEvent& e, std::ostream* os) {
  *os << "{" << e.kind << ", " << e.param << ", " << e.value << "}";
}

class BoundEditor : public testing::Test {
 protected:
  void SetUp() override {
    plugin = r318::createPlugin(host.clap());
    ASSERT_TRUE(plugin && plugin->init(plugin));
    p = r318::Plugin::from(plugin);
    p->editor.gui = r318::bindEditor(*p);
    gui = p->editor.gui;
    gui->width = 1400;
    gui->height = 727;
  }
  void TearDown() override {
    if (plugin) plugin->destroy(plugin);
  }

  double s() const { return gui->width / 1800.0; }
  double t() const { return gui->width / 1200.0; }
  // Window pixels of panel and lower-area points.
  double panelX(double x) const { return x * s(); }
  double panelY(double y) const { return y * s(); }
  double lowerX(double x) const { return x * t(); }
  double lowerY(double y) const { return 260 * s() + y * t(); }

  double value(int id) const { return p->value(id); }
  void set(int id, double v) { p->shared.values[id].store(v); }

  // Everything the editor queued, as the host receives it from a flush.
  std::vector<HostEvent> hostEvents() {
    r318host::OutputEvents out;
    auto* params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    params->flush(plugin, r318host::emptyInputEvents(), out.clap());
    std::vector<HostEvent> events;
    for (uint32_t i = 0; i < out.size(); ++i) {
      const clap_event_header_t& h = out.at(i);
      if (h.type == CLAP_EVENT_PARAM_VALUE) {
        const auto& e = out.as<clap_event_param_value_t>(i);
        events.push_back({0, static_cast<int>(e.param_id), e.value});
      } else if (h.type == CLAP_EVENT_PARAM_GESTURE_BEGIN || h.type == CLAP_EVENT_PARAM_GESTURE_END) {
        const auto& e = out.as<clap_event_param_gesture_t>(i);
        events.push_back({h.type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? 1 : 2, static_cast<int>(e.param_id), 0});
      }
    }
    return events;
  }
  static std::vector<HostEvent> edit(int param, double v) { return {{1, param, 0}, {0, param, v}, {2, param, 0}}; }

  r318host::Host host;
  const clap_plugin_t* plugin = nullptr;
  r318::Plugin* p = nullptr;
  Gui* gui = nullptr;
};

}  // namespace r318::test
