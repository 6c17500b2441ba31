// The LV2 entry of the module: lv2_descriptor hands out the mono and the stereo plug-in, whose callbacks
// forward to Lv2Plugin. URIs are made once, from the plug-in id the CLAP entry reports.
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include <array>
#include <clap/entry.h>
#include <clap/plugin-factory.h>
#include <cstring>
#include <string>

#include "lv2/Lv2Plugin.h"
#include "lv2/OwnEntry.h"
#include "lv2/PluginDescriptors.h"

namespace r318lv2 {

namespace {

Lv2Plugin* of(LV2_Handle h) { return static_cast<Lv2Plugin*>(h); }

// [main-thread]
LV2_Handle instantiate(const LV2_Descriptor* d, double rate, const char*, const LV2_Feature* const* features) {
  const Variant* variant = variantOf(d);
  if (!variant) return nullptr;
  try {
    return Lv2Plugin::create(*variant, rate, features).release();
  } catch (...) {
    return nullptr;
  }
}

// [audio-thread]
void connect_port(LV2_Handle h, uint32_t port, void* data) { of(h)->connect(port, data); }
// [main-thread]
void activate(LV2_Handle h) { of(h)->activate(); }
// [audio-thread & active]
void run(LV2_Handle h, uint32_t frames) { of(h)->run(frames); }
// [main-thread]
void deactivate(LV2_Handle h) { of(h)->deactivate(); }
// [main-thread]
void cleanup(LV2_Handle h) { delete of(h); }

// [main-thread]
LV2_State_Status save(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                      const LV2_Feature* const* features) {
  try {
    return of(h)->save(store, handle, features);
  } catch (...) {
    return LV2_STATE_ERR_UNKNOWN;
  }
}

// [main-thread]
LV2_State_Status restore(LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t,
                         const LV2_Feature* const* features) {
  try {
    return of(h)->restore(retrieve, handle, features);
  } catch (...) {
    return LV2_STATE_ERR_UNKNOWN;
  }
}

// [worker-thread]
LV2_Worker_Status work(LV2_Handle h, LV2_Worker_Respond_Function, LV2_Worker_Respond_Handle, uint32_t, const void*) {
  try {
    of(h)->work();
  } catch (...) {
    // Dropped like any failed main-thread call; the plug-in asks again when it still needs one.
  }
  return LV2_WORKER_SUCCESS;
}

// [audio-thread]
LV2_Worker_Status work_response(LV2_Handle, uint32_t, const void*) { return LV2_WORKER_SUCCESS; }

const LV2_State_Interface STATE = {save, restore};
const LV2_Worker_Interface WORKER = {work, work_response, nullptr};

// [thread-safe]
const void* extension_data(const char* uri) {
  if (!uri) return nullptr;
  if (std::strcmp(uri, LV2_STATE__interface) == 0) return &STATE;
  if (std::strcmp(uri, LV2_WORKER__interface) == 0) return &WORKER;
  return nullptr;
}

// The id of the CLAP plug-in, read once through the entry, as a host would.
std::string clapId() {
  std::string id;
  if (!acquireOwnEntry()) return id;
  auto* factory = static_cast<const clap_plugin_factory_t*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
  const clap_plugin_descriptor_t* d = factory ? factory->get_plugin_descriptor(factory, 0) : nullptr;
  if (d && d->id) id = d->id;
  releaseOwnEntry();
  return id;
}

struct Descriptors {
  std::string id;
  std::array<std::string, VARIANT_COUNT> uris;
  std::array<LV2_Descriptor, VARIANT_COUNT> table{};
  bool valid = false;

  Descriptors() : id(clapId()) {
    if (id.empty()) return;
    for (uint32_t i = 0; i < VARIANT_COUNT; ++i) {
      uris[i] = pluginUri(id.c_str(), VARIANTS[i]);
      table[i] = {uris[i].c_str(), instantiate, connect_port, activate, run, deactivate, cleanup, extension_data};
    }
    valid = true;
  }
};

const Descriptors& descriptors() {
  static const Descriptors d;
  return d;
}

}  // namespace

const std::string& clapPluginId() { return descriptors().id; }

const LV2_Descriptor* pluginDescriptor(uint32_t index) {
  const Descriptors& d = descriptors();
  return d.valid && index < VARIANT_COUNT ? &d.table[index] : nullptr;
}

const Variant* variantOf(const LV2_Descriptor* descriptor) {
  const Descriptors& d = descriptors();
  for (uint32_t i = 0; i < VARIANT_COUNT; ++i)
    if (descriptor == &d.table[i]) return &VARIANTS[i];
  return nullptr;
}

}  // namespace r318lv2

// [thread-safe] The module's LV2 entry, beside clap_entry.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return r318lv2::pluginDescriptor(index);
}
