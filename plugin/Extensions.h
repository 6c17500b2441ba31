#pragma once
// The static extension tables and the descriptor, one per CLAP interface the plug-in offers.
#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin.h>

#include "clapcompat/ClapCompat.h"
#include "plugin/CabinetExtension.h"

namespace r318 {

extern const char PLUGIN_ID[];
extern const clap_plugin_descriptor_t DESC;

extern const clap_plugin_params_t EXT_PARAMS;
extern const clap_plugin_audio_ports_t EXT_PORTS;
extern const clap_plugin_configurable_audio_ports_t EXT_CAP;
extern const clap_plugin_latency_t EXT_LATENCY;
extern const clap_plugin_state_t EXT_STATE;
extern const clap_plugin_thread_pool_t EXT_THREAD_POOL;
extern const clap_plugin_render_t EXT_RENDER;
extern const clap_plugin_preset_load_t EXT_PRESET_LOAD;

// [thread-safe] The factory presets and the user's preset folder, for hosts' browsers.
extern const clap_preset_discovery_factory_t PRESET_DISCOVERY_FACTORY;
extern const r318_plugin_cabinet_response_t EXT_CABINET;

// Builds a new instance for `host`; the returned struct is owned by the instance (freed by destroy).
const clap_plugin_t* createPlugin(const clap_host_t* host);

}  // namespace r318

namespace r318 {

// Plug-in callbacks defined outside the lifecycle file.
clap_process_status pl_process(const clap_plugin_t* plugin, const clap_process_t* process);

}  // namespace r318
