// Audio ports (one main input, one main output, mono or stereo), their configuration by the host,
// and the constant latency.
#include <cstdio>
#include <cstring>

#include "amp/Rig.h"
#include "plugin/Extensions.h"
#include "plugin/Plugin.h"

namespace r318 {

namespace {

// [main-thread]
uint32_t ap_count(const clap_plugin_t*, bool) { return 1; }

// [main-thread]
bool ap_get(const clap_plugin_t* plugin, uint32_t index, bool isInput, clap_audio_port_info_t* info) {
  if (index != 0 || !info) return false;
  const Plugin& p = *Plugin::from(plugin);
  const int channels = isInput ? p.shared.inputChannels.load() : p.shared.outputChannels.load();
  std::memset(info, 0, sizeof *info);
  info->id = 0;
  std::snprintf(info->name, sizeof info->name, "%s", isInput ? "Input" : "Output");
  // The loop converts 64-bit buffers itself, so hosts that mix in double need not convert twice.
  info->flags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS | CLAP_AUDIO_PORT_PREFERS_64BITS;
  info->channel_count = static_cast<uint32_t>(channels);
  info->port_type = channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
  info->in_place_pair = CLAP_INVALID_ID;
  return true;
}

bool acceptable(const clap_audio_port_configuration_request_t& r) {
  if (r.port_index != 0 || (r.channel_count != 1 && r.channel_count != 2)) return false;
  if (!r.port_type) return true;
  return std::strcmp(r.port_type, r.channel_count == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO) == 0;
}

bool allAcceptable(const clap_audio_port_configuration_request_t* requests, uint32_t count) {
  if (count > 0 && !requests) return false;
  for (uint32_t i = 0; i < count; ++i)
    if (!acceptable(requests[i])) return false;
  return true;
}

// [main-thread & !active]
bool cap_can(const clap_plugin_t*, const clap_audio_port_configuration_request_t* requests, uint32_t count) {
  return allAcceptable(requests, count);
}

// [main-thread & !active]
bool cap_apply(const clap_plugin_t* plugin, const clap_audio_port_configuration_request_t* requests, uint32_t count) {
  if (!allAcceptable(requests, count)) return false;
  Plugin& p = *Plugin::from(plugin);
  for (uint32_t i = 0; i < count; ++i)
    (requests[i].is_input ? p.shared.inputChannels : p.shared.outputChannels) =
        static_cast<int>(requests[i].channel_count);
  return true;
}

// [main-thread & active] The resampling filters (or, at 1x, the rig's latency ring) make the same delay.
uint32_t g_latency(const clap_plugin_t*) { return Rig::LATENCY; }

}  // namespace

const clap_plugin_audio_ports_t EXT_PORTS = {ap_count, ap_get};
const clap_plugin_configurable_audio_ports_t EXT_CAP = {cap_can, cap_apply};
const clap_plugin_latency_t EXT_LATENCY = {g_latency};

}  // namespace r318
