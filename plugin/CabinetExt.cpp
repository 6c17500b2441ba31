// The plug-in's own extension for its cabinet response (plugin/CabinetExtension.h).
#include <cstdio>
#include <string>

#include "plugin/CabinetExtension.h"
#include "plugin/CabinetSide.h"
#include "plugin/Extensions.h"
#include "plugin/Plugin.h"

namespace r318 {

namespace {

uint32_t copyOut(const std::string& text, char* buffer, uint32_t size) {
  if (buffer && size > 0) std::snprintf(buffer, size, "%s", text.c_str());
  return static_cast<uint32_t>(text.size());
}

// [main-thread]
bool cr_load(const clap_plugin_t* plugin, const char* path) {
  if (!path) return false;
  try {
    return loadResponse(*Plugin::from(plugin), path);
  } catch (...) {
    Plugin::from(plugin)->cabinet.status = "the response could not be loaded: out of memory";
    return false;
  }
}

// [main-thread]
void cr_clear(const clap_plugin_t* plugin) { clearResponse(*Plugin::from(plugin)); }

// [main-thread]
uint32_t cr_path(const clap_plugin_t* plugin, char* buffer, uint32_t size) {
  return copyOut(Plugin::from(plugin)->cabinet.path, buffer, size);
}

// [main-thread]
uint32_t cr_status(const clap_plugin_t* plugin, char* buffer, uint32_t size) {
  return copyOut(Plugin::from(plugin)->cabinet.status, buffer, size);
}

}  // namespace

const r318_plugin_cabinet_response_t EXT_CABINET = {cr_load, cr_clear, cr_path, cr_status};

}  // namespace r318
