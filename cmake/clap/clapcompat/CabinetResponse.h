#pragma once
// The plug-in's own CLAP extension for its cabinet response, for hosts that know it (r318, the faces): load a
// response file, drop it, and read what plays. Plain C types over the CLAP headers alone.
#include <stdint.h>

#include <clap/plugin.h>

static const char R318_EXT_CABINET_RESPONSE[] = "com.wrenfield.r318.cabinet-response/1";

typedef struct r318_plugin_cabinet_response {
  // [main-thread] Loads the response in the file at `path`: true when it plays (or will, once active); false
  // with the reason on the status line.
  bool(CLAP_ABI* load)(const clap_plugin_t* plugin, const char* path);
  // [main-thread] Drops the response: the loudspeaker as set plays again.
  void(CLAP_ABI* clear)(const clap_plugin_t* plugin);
  // [main-thread] The loaded file's path, "" when none; the length of the whole text, copied as snprintf does.
  uint32_t(CLAP_ABI* path)(const clap_plugin_t* plugin, char* buffer, uint32_t size);
  // [main-thread] One line: what plays, or why nothing does (an error, a file gone missing); "" when none.
  uint32_t(CLAP_ABI* status)(const clap_plugin_t* plugin, char* buffer, uint32_t size);
} r318_plugin_cabinet_response_t;
