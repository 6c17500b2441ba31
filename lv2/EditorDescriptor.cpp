// The LV2 entry of the editor: lv2ui_descriptor hands out one X11 editor for both plug-ins, whose callbacks
// forward to Lv2Editor.
#include <lv2/ui/ui.h>

#include <cstring>
#include <string>

#include "lv2/Lv2Editor.h"
#include "lv2/PluginDescriptors.h"
#include "lv2/Variants.h"

namespace r318lv2 {

namespace {

Lv2Editor* of(LV2UI_Handle h) { return static_cast<Lv2Editor*>(h); }

// The variant of one of our plug-ins' URIs, or null.
const Variant* variantOf(const char* uri) {
  for (uint32_t i = 0; uri && pluginDescriptor(i); ++i)
    if (std::strcmp(uri, pluginDescriptor(i)->URI) == 0) return &VARIANTS[i];
  return nullptr;
}

// [ui-thread]
LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
  const Variant* variant = variantOf(pluginUri);
  if (!variant || !write || !widget) return nullptr;
  try {
    return Lv2Editor::create({write, controller, features, variant->channels}, widget).release();
  } catch (...) {
    return nullptr;
  }
}

// [ui-thread]
void cleanup(LV2UI_Handle h) { delete of(h); }

// [ui-thread]
void port_event(LV2UI_Handle h, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
  of(h)->portEvent(port, size, format, buffer);
}

// [ui-thread]
int idle(LV2UI_Handle h) {
  try {
    return of(h)->idle();
  } catch (...) {
    return 0;  // a failed turn is dropped; the next one starts afresh
  }
}

// [ui-thread] Called by the host with our handle in place of a feature handle.
int resize(LV2UI_Feature_Handle h, int width, int height) {
  try {
    return of(h)->resize(width, height);
  } catch (...) {
    return 1;
  }
}

const LV2UI_Idle_Interface IDLE = {idle};
const LV2UI_Resize RESIZE = {nullptr, resize};

// [thread-safe]
const void* extension_data(const char* uri) {
  if (!uri) return nullptr;
  if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &IDLE;
  if (std::strcmp(uri, LV2_UI__resize) == 0) return &RESIZE;
  return nullptr;
}

struct Descriptor {
  std::string uri;
  LV2UI_Descriptor table{};
  bool valid = false;

  Descriptor() {
    if (clapPluginId().empty()) return;
    uri = editorUri(clapPluginId().c_str());
    table = {uri.c_str(), instantiate, cleanup, port_event, extension_data};
    valid = true;
  }
};

const LV2UI_Descriptor* editorDescriptor(uint32_t index) {
  static const Descriptor d;
  return d.valid && index == 0 ? &d.table : nullptr;
}

}  // namespace
}  // namespace r318lv2

// [thread-safe] The module's LV2 editor entry, beside lv2_descriptor.
extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  return r318lv2::editorDescriptor(index);
}
