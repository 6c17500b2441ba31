#pragma once
// CLAP 1.2 declarations that the 1.1.1 headers shipped with Debian lack, written from the public ABI.
// When a newer system-wide CLAP is found, its own declarations are used instead.
#include <clap/ext/params.h>
#include <clap/plugin.h>

#if __has_include(<clap/ext/configurable-audio-ports.h>)
#include <clap/ext/configurable-audio-ports.h>
#else
extern "C" {
static const char CLAP_EXT_CONFIGURABLE_AUDIO_PORTS[] = "clap.configurable-audio-ports/1";
static const char CLAP_EXT_CONFIGURABLE_AUDIO_PORTS_COMPAT[] = "clap.configurable-audio-ports.draft1";

typedef struct clap_audio_port_configuration_request {
  bool is_input;
  uint32_t port_index;
  uint32_t channel_count;
  const char* port_type;
  const void* port_details;
} clap_audio_port_configuration_request_t;

typedef struct clap_plugin_configurable_audio_ports {
  bool(CLAP_ABI* can_apply_configuration)(const clap_plugin_t* plugin,
                                          const struct clap_audio_port_configuration_request* requests,
                                          uint32_t request_count);
  bool(CLAP_ABI* apply_configuration)(const clap_plugin_t* plugin,
                                      const struct clap_audio_port_configuration_request* requests,
                                      uint32_t request_count);
} clap_plugin_configurable_audio_ports_t;

// Parameter flag of CLAP 1.2: the stepped values are the indices of named options.
static const uint32_t CLAP_PARAM_IS_ENUM = 1u << 16;
}
#endif
