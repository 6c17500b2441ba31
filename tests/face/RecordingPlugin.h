#pragma once
// A small CLAP plug-in that records what a face does to it, for the faces' tests: lifecycle calls, every
// event of every process call and flush with its time, the editor calls. Its output is its input times
// "Gain"; its latency, 64-bit support and ports are the test's to choose, and it can act as if its editor
// made an edit. Reached through recordingEntry(), as a face reaches a module's clap_entry.
#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "clapcompat/ClapCompat.h"

namespace r318test::recording {

struct Event {
  uint16_t type;
  clap_id id;
  double value;
  uint32_t time;
  bool operator==(const Event&) const = default;
};

struct ParamDef {
  clap_id id;
  const char* name;
  double min, max, def;
  const char* labels[3];
};
inline constexpr ParamDef PARAMS[] = {
    {0, "Gain", 0, 2, 1, {}},
    {3, "Mode", 0, 2, 1, {"Soft", "Hard", "Off"}},
    {9, "Drive (dB)", -12, 12, 0, {}},
};
inline constexpr uint32_t PARAM_COUNT = 3;

// What the test chooses before creating an instance.
struct Config {
  uint32_t latency = 31;
  bool offers64 = false;
  bool offersGui = true;
};

struct Plugin {
  static inline Config config;
  static inline Plugin* current = nullptr;  // the instance created last

  clap_plugin_t clap{};
  const clap_host_t* host = nullptr;
  double values[PARAM_COUNT] = {1, 1, 0};
  uint32_t channels[2] = {2, 2};  // output, input
  bool active = false, processing = false;
  uint32_t maxFrames = 0;
  uint32_t reportedLatency = 0;
  int activations = 0, starts = 0, stops = 0, processCalls = 0, timerTicks = 0;
  std::atomic<int> mainThreadCalls{0};  // the face's relay calls from a thread of its own
  int misuses = 0;                      // process while inactive or stopped, or with more frames than promised
  double inputPeak = 0;                 // of the last process call
  std::vector<Event> events;            // every input event of every process call and flush
  std::vector<uint32_t> blockSizes;     // frames of every process call
  std::vector<Event> editorQueue;       // pushed at the next process call or flush
  std::vector<std::string> guiCalls;
  uint32_t guiWidth = 400, guiHeight = 200;
  clap_id timer = CLAP_INVALID_ID;
  clap_window_t parent{};

  static Plugin& of(const clap_plugin_t* p) { return *static_cast<Plugin*>(p->plugin_data); }
  static int index(clap_id id) {
    for (uint32_t k = 0; k < PARAM_COUNT; ++k)
      if (PARAMS[k].id == id) return static_cast<int>(k);
    return -1;
  }

  // An edit as an editor makes one: begin, value, end, sent with the next process call or flush.
  void editorEdit(clap_id id, double value) {
    editorQueue.push_back({CLAP_EVENT_PARAM_GESTURE_BEGIN, id, 0, 0});
    editorQueue.push_back({CLAP_EVENT_PARAM_VALUE, id, value, 0});
    editorQueue.push_back({CLAP_EVENT_PARAM_GESTURE_END, id, 0, 0});
    values[index(id)] = value;
    if (auto* p = static_cast<const clap_host_params_t*>(host->get_extension(host, CLAP_EXT_PARAMS)))
      p->request_flush(host);
  }

  template <class T>
  const T* hostExtension(const char* id) const {
    return static_cast<const T*>(host->get_extension(host, id));
  }

  void takeEvents(const clap_input_events_t* in) {
    for (uint32_t i = 0; in && i < in->size(in); ++i) {
      const clap_event_header_t* h = in->get(in, i);
      if (h->type == CLAP_EVENT_PARAM_VALUE) {
        auto* v = reinterpret_cast<const clap_event_param_value_t*>(h);
        events.push_back({h->type, v->param_id, v->value, h->time});
        if (index(v->param_id) >= 0) values[index(v->param_id)] = v->value;
      } else {
        events.push_back({h->type, CLAP_INVALID_ID, 0, h->time});
      }
    }
  }

  void giveEvents(const clap_output_events_t* out) {
    for (const Event& e : editorQueue) {
      if (e.type == CLAP_EVENT_PARAM_VALUE) {
        clap_event_param_value_t v{};
        v.header = {sizeof v, 0, CLAP_CORE_EVENT_SPACE_ID, e.type, 0};
        v.param_id = e.id;
        v.note_id = v.port_index = v.channel = v.key = -1;
        v.value = e.value;
        out->try_push(out, &v.header);
      } else {
        clap_event_param_gesture_t g{{sizeof g, 0, CLAP_CORE_EVENT_SPACE_ID, e.type, 0}, e.id};
        out->try_push(out, &g.header);
      }
    }
    editorQueue.clear();
  }

  template <class T>
  void scale(T* const* in, uint32_t inChannels, T* const* out, uint32_t outChannels, uint32_t frames) {
    inputPeak = 0;
    for (uint32_t c = 0; c < inChannels; ++c)
      for (uint32_t i = 0; i < frames; ++i) inputPeak = std::max<double>(inputPeak, std::abs(in[c][i]));
    for (uint32_t c = 0; c < outChannels; ++c)
      for (uint32_t i = 0; i < frames; ++i)
        out[c][i] = static_cast<T>(inChannels ? in[c < inChannels ? c : inChannels - 1][i] * values[0] : 0.0);
  }

  clap_process_status process(const clap_process_t* p) {
    ++processCalls;
    if (!active || !processing || p->frames_count > maxFrames) ++misuses;
    blockSizes.push_back(p->frames_count);
    takeEvents(p->in_events);
    giveEvents(p->out_events);
    if (!p->audio_outputs_count) return CLAP_PROCESS_CONTINUE;
    const clap_audio_buffer_t& out = p->audio_outputs[0];
    const clap_audio_buffer_t* in = p->audio_inputs_count ? p->audio_inputs : nullptr;
    const uint32_t inChannels = in ? in->channel_count : 0;
    if (out.data64)
      scale(in ? in->data64 : nullptr, in && in->data64 ? inChannels : 0, out.data64, out.channel_count,
            p->frames_count);
    else
      scale(in ? in->data32 : nullptr, in && in->data32 ? inChannels : 0, out.data32, out.channel_count,
            p->frames_count);
    return CLAP_PROCESS_CONTINUE;
  }

  // --- extensions
  static const clap_plugin_params_t* paramsExt() {
    static const clap_plugin_params_t EXT = {
        [](const clap_plugin_t*) { return PARAM_COUNT; },
        [](const clap_plugin_t*, uint32_t i, clap_param_info_t* info) {
          if (i >= PARAM_COUNT) return false;
          *info = {};
          info->id = PARAMS[i].id;
          info->flags = CLAP_PARAM_IS_AUTOMATABLE |
                        (PARAMS[i].labels[0] ? uint32_t{CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM} : 0u);
          std::snprintf(info->name, sizeof info->name, "%s", PARAMS[i].name);
          info->min_value = PARAMS[i].min;
          info->max_value = PARAMS[i].max;
          info->default_value = PARAMS[i].def;
          return true;
        },
        [](const clap_plugin_t* p, clap_id id, double* v) {
          if (index(id) < 0) return false;
          *v = of(p).values[index(id)];
          return true;
        },
        [](const clap_plugin_t*, clap_id id, double v, char* text, uint32_t size) {
          const int k = index(id);
          if (k < 0) return false;
          if (PARAMS[k].labels[0])
            std::snprintf(text, size, "%s", PARAMS[k].labels[v < 0.5 ? 0 : v < 1.5 ? 1 : 2]);
          else
            std::snprintf(text, size, "%.2f %s", v, k == 0 ? "x" : "dB");
          return true;
        },
        [](const clap_plugin_t*, clap_id id, const char* text, double* v) {
          const int k = index(id);
          if (k < 0) return false;
          for (int l = 0; l < 3 && PARAMS[k].labels[0]; ++l)
            if (std::strcmp(text, PARAMS[k].labels[l]) == 0) return *v = l, true;
          *v = std::strtod(text, nullptr);
          return true;
        },
        [](const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) {
          of(p).takeEvents(in);
          if (out) of(p).giveEvents(out);
        },
    };
    return &EXT;
  }

  static const clap_plugin_latency_t* latencyExt() {
    static const clap_plugin_latency_t EXT = {[](const clap_plugin_t* p) { return of(p).reportedLatency; }};
    return &EXT;
  }

  static const clap_plugin_audio_ports_t* portsExt() {
    static const clap_plugin_audio_ports_t EXT = {
        [](const clap_plugin_t*, bool) -> uint32_t { return 1; },
        [](const clap_plugin_t* p, uint32_t i, bool isInput, clap_audio_port_info_t* info) {
          if (i != 0) return false;
          *info = {};
          info->channel_count = of(p).channels[isInput];
          info->flags = CLAP_AUDIO_PORT_IS_MAIN | (config.offers64 ? uint32_t{CLAP_AUDIO_PORT_SUPPORTS_64BITS} : 0u);
          info->port_type = info->channel_count == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
          info->in_place_pair = CLAP_INVALID_ID;
          return true;
        }};
    return &EXT;
  }

  static const clap_plugin_configurable_audio_ports_t* configurableExt() {
    static const auto ok = [](const clap_audio_port_configuration_request_t* r, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i)
        if (r[i].port_index != 0 || r[i].channel_count < 1 || r[i].channel_count > 2) return false;
      return true;
    };
    static const clap_plugin_configurable_audio_ports_t EXT = {
        [](const clap_plugin_t*, const clap_audio_port_configuration_request_t* r, uint32_t n) { return ok(r, n); },
        [](const clap_plugin_t* p, const clap_audio_port_configuration_request_t* r, uint32_t n) {
          if (!ok(r, n)) return false;
          for (uint32_t i = 0; i < n; ++i) of(p).channels[r[i].is_input] = r[i].channel_count;
          return true;
        }};
    return &EXT;
  }

  static const clap_plugin_state_t* stateExt() {
    static const clap_plugin_state_t EXT = {[](const clap_plugin_t* p, const clap_ostream_t* s) {
                                              char text[128];
                                              const double* v = of(p).values;
                                              const int n = std::snprintf(text, sizeof text, "%.17g %.17g %.17g", v[0],
                                                                          v[1], v[2]);
                                              for (int done = 0, k; done < n; done += k)
                                                if ((k = static_cast<int>(s->write(s, text + done, n - done))) <= 0)
                                                  return false;
                                              return true;
                                            },
                                            [](const clap_plugin_t* p, const clap_istream_t* s) {
                                              char text[128] = {};
                                              int64_t got = 0, n;
                                              while (got < 127 && (n = s->read(s, text + got, 127 - got)) > 0) got += n;
                                              double* v = of(p).values;
                                              return std::sscanf(text, "%lf %lf %lf", &v[0], &v[1], &v[2]) == 3;
                                            }};
    return &EXT;
  }

  static const clap_plugin_timer_support_t* timerExt() {
    static const clap_plugin_timer_support_t EXT = {[](const clap_plugin_t* p, clap_id) { ++of(p).timerTicks; }};
    return &EXT;
  }

  static const clap_plugin_gui_t* guiExt() {
    static const clap_plugin_gui_t EXT = {
        [](const clap_plugin_t*, const char* api, bool floating) {
          return std::strcmp(api, CLAP_WINDOW_API_X11) == 0 && !floating;
        },
        [](const clap_plugin_t*, const char** api, bool* floating) {
          *api = CLAP_WINDOW_API_X11;
          *floating = false;
          return true;
        },
        [](const clap_plugin_t* p, const char*, bool) {
          Plugin& self = of(p);
          self.guiCalls.push_back("create");
          if (auto* t = self.hostExtension<clap_host_timer_support_t>(CLAP_EXT_TIMER_SUPPORT))
            t->register_timer(self.host, 33, &self.timer);
          return true;
        },
        [](const clap_plugin_t* p) {
          Plugin& self = of(p);
          self.guiCalls.push_back("destroy");
          if (auto* t = self.hostExtension<clap_host_timer_support_t>(CLAP_EXT_TIMER_SUPPORT))
            t->unregister_timer(self.host, self.timer);
          self.timer = CLAP_INVALID_ID;
        },
        [](const clap_plugin_t*, double) { return false; },
        [](const clap_plugin_t* p, uint32_t* w, uint32_t* h) {
          *w = of(p).guiWidth;
          *h = of(p).guiHeight;
          return true;
        },
        [](const clap_plugin_t*) { return true; },
        [](const clap_plugin_t*, clap_gui_resize_hints_t*) { return false; },
        [](const clap_plugin_t*, uint32_t* w, uint32_t* h) {
          *w = *w < 200 ? 200 : *w > 800 ? 800 : *w;
          *h = *w / 2;
          return true;
        },
        [](const clap_plugin_t* p, uint32_t w, uint32_t h) {
          of(p).guiCalls.push_back("set_size " + std::to_string(w) + "x" + std::to_string(h));
          of(p).guiWidth = w;
          of(p).guiHeight = h;
          return true;
        },
        [](const clap_plugin_t* p, const clap_window_t* w) {
          of(p).guiCalls.push_back("set_parent");
          of(p).parent = *w;
          return true;
        },
        [](const clap_plugin_t*, const clap_window_t*) { return false; },
        [](const clap_plugin_t*, const char*) {},
        [](const clap_plugin_t* p) {
          of(p).guiCalls.push_back("show");
          return true;
        },
        [](const clap_plugin_t* p) {
          of(p).guiCalls.push_back("hide");
          return true;
        },
    };
    return &EXT;
  }

  static const void* extension(const clap_plugin_t*, const char* id) {
    if (!std::strcmp(id, CLAP_EXT_PARAMS)) return paramsExt();
    if (!std::strcmp(id, CLAP_EXT_LATENCY)) return latencyExt();
    if (!std::strcmp(id, CLAP_EXT_AUDIO_PORTS)) return portsExt();
    if (!std::strcmp(id, CLAP_EXT_CONFIGURABLE_AUDIO_PORTS)) return configurableExt();
    if (!std::strcmp(id, CLAP_EXT_STATE)) return stateExt();
    if (!std::strcmp(id, CLAP_EXT_TIMER_SUPPORT)) return timerExt();
    if (!std::strcmp(id, CLAP_EXT_GUI) && config.offersGui) return guiExt();
    return nullptr;
  }

  // --- lifecycle
  static bool activate(const clap_plugin_t* p, double, uint32_t, uint32_t maxFrames) {
    Plugin& self = of(p);
    ++self.activations;
    self.active = true;
    self.maxFrames = maxFrames;
    self.events.reserve(4096);
    self.blockSizes.reserve(4096);
    if (self.reportedLatency != config.latency) {
      self.reportedLatency = config.latency;
      if (auto* l = self.hostExtension<clap_host_latency_t>(CLAP_EXT_LATENCY)) l->changed(self.host);
    }
    return true;
  }

  static Plugin* create(const clap_host_t* host) {
    auto* self = new Plugin;
    self->host = host;
    self->reportedLatency = config.latency;
    self->clap = {
        descriptor(),
        self,
        [](const clap_plugin_t*) { return true; },
        [](const clap_plugin_t* p) {
          if (current == &of(p)) current = nullptr;
          delete &of(p);
        },
        activate,
        [](const clap_plugin_t* p) { of(p).active = false; },
        [](const clap_plugin_t* p) {
          ++of(p).starts;
          return of(p).processing = true;
        },
        [](const clap_plugin_t* p) {
          ++of(p).stops;
          of(p).processing = false;
        },
        [](const clap_plugin_t*) {},
        [](const clap_plugin_t* p, const clap_process_t* proc) { return of(p).process(proc); },
        extension,
        [](const clap_plugin_t* p) { ++of(p).mainThreadCalls; },
    };
    current = self;
    return self;
  }

  static const clap_plugin_descriptor_t* descriptor() {
    static const char* features[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, nullptr};
    static const clap_plugin_descriptor_t DESC = {
        CLAP_VERSION_INIT, "test.recording", "Recording", "Tests", "", "", "", "1.0", "", features};
    return &DESC;
  }
};

inline const clap_plugin_entry_t& recordingEntry() {
  static const clap_plugin_factory_t FACTORY = {
      [](const clap_plugin_factory_t*) -> uint32_t { return 1; },
      [](const clap_plugin_factory_t*, uint32_t i) { return i == 0 ? Plugin::descriptor() : nullptr; },
      [](const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t* {
        if (std::strcmp(id, Plugin::descriptor()->id) != 0) return nullptr;
        return &Plugin::create(host)->clap;
      }};
  static const clap_plugin_entry_t ENTRY = {
      CLAP_VERSION_INIT,
      [](const char*) { return true; },
      [] {},
      [](const char* id) -> const void* { return std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &FACTORY : nullptr; },
  };
  return ENTRY;
}

}  // namespace r318test::recording
