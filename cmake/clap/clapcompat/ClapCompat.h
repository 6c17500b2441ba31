#pragma once
// CLAP declarations that the 1.1.1 headers shipped with Debian lack (the 1.2 additions, and the thread pool and
// render mode, which that copy leaves out), written from the public ABI. Where the system's CLAP has them, its own
// declarations are used instead.
#include <clap/ext/params.h>
#include <clap/host.h>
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

#if __has_include(<clap/ext/thread-pool.h>)
#include <clap/ext/thread-pool.h>
#else
extern "C" {
static const char CLAP_EXT_THREAD_POOL[] = "clap.thread-pool";

typedef struct clap_plugin_thread_pool {
  // [thread-safe] Called by the host's worker threads (and maybe the audio thread) during request_exec.
  void(CLAP_ABI* exec)(const clap_plugin_t* plugin, uint32_t task_index);
} clap_plugin_thread_pool_t;

typedef struct clap_host_thread_pool {
  // [audio-thread] Runs exec for task indices 0 .. num_tasks - 1 and returns once all have run; false when the
  // host refused, having run none of them.
  bool(CLAP_ABI* request_exec)(const clap_host_t* host, uint32_t num_tasks);
} clap_host_thread_pool_t;
}
#endif

#if __has_include(<clap/ext/render.h>)
#include <clap/ext/render.h>
#else
extern "C" {
static const char CLAP_EXT_RENDER[] = "clap.render";

enum { CLAP_RENDER_REALTIME = 0, CLAP_RENDER_OFFLINE = 1 };
typedef int32_t clap_plugin_render_mode;

typedef struct clap_plugin_render {
  // [main-thread] Whether the plug-in can only run in real time.
  bool(CLAP_ABI* has_hard_realtime_requirement)(const clap_plugin_t* plugin);
  // [main-thread] Real time or offline from the next block on; false when refused.
  bool(CLAP_ABI* set)(const clap_plugin_t* plugin, clap_plugin_render_mode mode);
} clap_plugin_render_t;
}
#endif
