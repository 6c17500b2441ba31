#pragma once
// CLAP declarations that the 1.1.1 headers shipped with Debian lack (the 1.2 additions: preset discovery and
// loading among them, and the thread pool and render mode, which that copy leaves out), written from the public
// ABI. Where the system's CLAP has them, its own declarations are used instead.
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

#if __has_include(<clap/factory/preset-discovery.h>)
#include <clap/factory/preset-discovery.h>
#else
extern "C" {
static const char CLAP_PRESET_DISCOVERY_FACTORY_ID[] = "clap.preset-discovery-factory/2";
static const char CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT[] = "clap.preset-discovery-factory/draft-2";

typedef uint64_t clap_timestamp_t;  // seconds since the Unix epoch
static const clap_timestamp_t CLAP_TIMESTAMP_UNKNOWN = 0;

typedef struct clap_universal_plugin_id {
  const char* abi;  // "clap", "vst3", ...
  const char* id;
} clap_universal_plugin_id_t;

enum clap_preset_discovery_location_kind {
  CLAP_PRESET_DISCOVERY_LOCATION_FILE = 0,    // a path to a file or folder
  CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN = 1,  // inside the module; the location is null
};

enum clap_preset_discovery_flags {
  CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT = 1 << 0,
  CLAP_PRESET_DISCOVERY_IS_USER_CONTENT = 1 << 1,
  CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT = 1 << 2,
  CLAP_PRESET_DISCOVERY_IS_FAVORITE = 1 << 3,
};

// Filled by a provider for the presets of one location. Not thread-safe.
typedef struct clap_preset_discovery_metadata_receiver {
  void* receiver_data;
  void(CLAP_ABI* on_error)(const struct clap_preset_discovery_metadata_receiver* receiver, int32_t os_error,
                           const char* error_message);
  // Opens each preset; false: the provider stops calling.
  bool(CLAP_ABI* begin_preset)(const struct clap_preset_discovery_metadata_receiver* receiver, const char* name,
                               const char* load_key);
  void(CLAP_ABI* add_plugin_id)(const struct clap_preset_discovery_metadata_receiver* receiver,
                                const clap_universal_plugin_id_t* plugin_id);
  void(CLAP_ABI* set_soundpack_id)(const struct clap_preset_discovery_metadata_receiver* receiver,
                                   const char* soundpack_id);
  void(CLAP_ABI* set_flags)(const struct clap_preset_discovery_metadata_receiver* receiver, uint32_t flags);
  void(CLAP_ABI* add_creator)(const struct clap_preset_discovery_metadata_receiver* receiver, const char* creator);
  void(CLAP_ABI* set_description)(const struct clap_preset_discovery_metadata_receiver* receiver,
                                  const char* description);
  void(CLAP_ABI* set_timestamps)(const struct clap_preset_discovery_metadata_receiver* receiver,
                                 clap_timestamp_t creation_time, clap_timestamp_t modification_time);
  void(CLAP_ABI* add_feature)(const struct clap_preset_discovery_metadata_receiver* receiver, const char* feature);
  void(CLAP_ABI* add_extra_info)(const struct clap_preset_discovery_metadata_receiver* receiver, const char* key,
                                 const char* value);
} clap_preset_discovery_metadata_receiver_t;

typedef struct clap_preset_discovery_filetype {
  const char* name;
  const char* description;     // may be null
  const char* file_extension;  // without the dot
} clap_preset_discovery_filetype_t;

typedef struct clap_preset_discovery_location {
  uint32_t flags;  // clap_preset_discovery_flags
  const char* name;
  uint32_t kind;  // clap_preset_discovery_location_kind
  const char* location;
} clap_preset_discovery_location_t;

typedef struct clap_preset_discovery_soundpack {
  uint32_t flags;
  const char* id;
  const char* name;
  const char* description;
  const char* homepage_url;
  const char* vendor;
  const char* image_path;
  clap_timestamp_t release_timestamp;
} clap_preset_discovery_soundpack_t;

typedef struct clap_preset_discovery_provider_descriptor {
  clap_version_t clap_version;
  const char* id;
  const char* name;
  const char* vendor;
} clap_preset_discovery_provider_descriptor_t;

// One indexing session's provider. Not thread-safe.
typedef struct clap_preset_discovery_provider {
  const clap_preset_discovery_provider_descriptor_t* desc;
  void* provider_data;
  bool(CLAP_ABI* init)(const struct clap_preset_discovery_provider* provider);
  void(CLAP_ABI* destroy)(const struct clap_preset_discovery_provider* provider);
  bool(CLAP_ABI* get_metadata)(const struct clap_preset_discovery_provider* provider, uint32_t location_kind,
                               const char* location, const clap_preset_discovery_metadata_receiver_t* receiver);
  const void*(CLAP_ABI* get_extension)(const struct clap_preset_discovery_provider* provider, const char* extension_id);
} clap_preset_discovery_provider_t;

// The host's side of an indexing session. Not thread-safe.
typedef struct clap_preset_discovery_indexer {
  clap_version_t clap_version;
  const char* name;
  const char* vendor;
  const char* url;
  const char* version;
  void* indexer_data;
  bool(CLAP_ABI* declare_filetype)(const struct clap_preset_discovery_indexer* indexer,
                                   const clap_preset_discovery_filetype_t* filetype);
  bool(CLAP_ABI* declare_location)(const struct clap_preset_discovery_indexer* indexer,
                                   const clap_preset_discovery_location_t* location);
  bool(CLAP_ABI* declare_soundpack)(const struct clap_preset_discovery_indexer* indexer,
                                    const clap_preset_discovery_soundpack_t* soundpack);
  const void*(CLAP_ABI* get_extension)(const struct clap_preset_discovery_indexer* indexer, const char* extension_id);
} clap_preset_discovery_indexer_t;

// [thread-safe] every function
typedef struct clap_preset_discovery_factory {
  uint32_t(CLAP_ABI* count)(const struct clap_preset_discovery_factory* factory);
  const clap_preset_discovery_provider_descriptor_t*(CLAP_ABI* get_descriptor)(
      const struct clap_preset_discovery_factory* factory, uint32_t index);
  const clap_preset_discovery_provider_t*(CLAP_ABI* create)(const struct clap_preset_discovery_factory* factory,
                                                            const clap_preset_discovery_indexer_t* indexer,
                                                            const char* provider_id);
} clap_preset_discovery_factory_t;
}
#endif

#if __has_include(<clap/ext/preset-load.h>)
#include <clap/ext/preset-load.h>
#else
extern "C" {
static const char CLAP_EXT_PRESET_LOAD[] = "clap.preset-load/2";
static const char CLAP_EXT_PRESET_LOAD_COMPAT[] = "clap.preset-load.draft/2";

typedef struct clap_plugin_preset_load {
  // [main-thread] Loads the preset a discovery provider named by location and load key; true on success.
  bool(CLAP_ABI* from_location)(const clap_plugin_t* plugin, uint32_t location_kind, const char* location,
                                const char* load_key);
} clap_plugin_preset_load_t;

typedef struct clap_host_preset_load {
  // [main-thread] from_location failed.
  void(CLAP_ABI* on_error)(const clap_host_t* host, uint32_t location_kind, const char* location, const char* load_key,
                           int32_t os_error, const char* msg);
  // [main-thread] A preset was loaded (from the plug-in's own browser too).
  void(CLAP_ABI* loaded)(const clap_host_t* host, uint32_t location_kind, const char* location, const char* load_key);
} clap_host_preset_load_t;
}
#endif
