// The module's one export, its plug-in and preset-discovery factories. Nothing is initialised at load.
#include <cstring>

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include "plugin/Extensions.h"

namespace r318 {

namespace {

// [main-thread]
uint32_t fac_count(const clap_plugin_factory_t*) { return 1; }

// [main-thread]
const clap_plugin_descriptor_t* fac_desc(const clap_plugin_factory_t*, uint32_t index) {
  return index == 0 ? &DESC : nullptr;
}

// [main-thread]
const clap_plugin_t* create(const clap_plugin_factory_t*, const clap_host_t* host, const char* plugin_id) {
  if (!plugin_id || std::strcmp(plugin_id, PLUGIN_ID) != 0) return nullptr;
  return createPlugin(host);
}

const clap_plugin_factory_t FACTORY = {fac_count, fac_desc, create};

bool r318_entry_init(const char*) { return true; }
void r318_entry_deinit() {}

const void* r318_entry_factory(const char* factory_id) {
  if (!factory_id) return nullptr;
  if (std::strcmp(factory_id, CLAP_PLUGIN_FACTORY_ID) == 0) return &FACTORY;
  if (std::strcmp(factory_id, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0 ||
      std::strcmp(factory_id, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0)
    return &PRESET_DISCOVERY_FACTORY;
  return nullptr;
}

}  // namespace
}  // namespace r318

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {
    {1, 2, 10},
    r318::r318_entry_init,
    r318::r318_entry_deinit,
    r318::r318_entry_factory,
};
