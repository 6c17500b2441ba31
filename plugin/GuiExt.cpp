// The CLAP GUI extension: creation, embedding, sizing, showing and teardown of the editor window. Every entry
// runs on the host's main thread inside an r318gui::XErrorGuard, so X errors of the editor's displays stay here.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui/Connection.h"
#include "gui/Gui.h"
#include "gui/Layout.h"
#include "gui/Xsafe.h"
#include "plugin/Editor.h"
#include "plugin/Plugin.h"

namespace r318 {
namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

const clap_host_timer_support_t* hostTimers(const Plugin& p) {
  if (!p.host || !p.host->get_extension) return nullptr;
  return static_cast<const clap_host_timer_support_t*>(p.host->get_extension(p.host, CLAP_EXT_TIMER_SUPPORT));
}

bool isOurApi(const char* api, bool floating) { return api && std::strcmp(api, CLAP_WINDOW_API_X11) == 0 && !floating; }

// A drag still open when the editor closes is ended, so the host sees every gesture end.
void closeOpenGesture(Plugin& p) {
  const int id = p.editor.openGesture;
  p.editor.openGesture = -1;
  if (id >= 0) p.gesture(id, false);
}

void deleteGui(EditorSide& e) {
  delete e.gui;
  e.gui = nullptr;
}

// [main-thread]
bool g_supported(const clap_plugin_t*, const char* api, bool floating) { return isOurApi(api, floating); }

// [main-thread]
bool g_preferred(const clap_plugin_t*, const char** api, bool* floating) {
  if (api) *api = CLAP_WINDOW_API_X11;
  if (floating) *floating = false;
  return true;
}

// [main-thread]
bool g_create(const clap_plugin_t* plugin, const char* api, bool floating) {
  if (!isOurApi(api, floating)) return false;
  Plugin& p = *Plugin::from(plugin);
  EditorSide& e = p.editor;
  r318gui::XErrorGuard guard;
  {
    Lock lock(e.mutex);
    if (!e.display) {
      e.display = r318gui::openDisplay();
      if (!e.display) return false;
    }
    if (!e.gui) e.gui = bindEditor(p);
    e.height = r318gui::DESIGN_HEIGHT * e.width / r318gui::DESIGN_WIDTH;
  }
  if (e.timerId == CLAP_INVALID_ID) {
    if (auto* timers = hostTimers(p); timers && timers->register_timer) timers->register_timer(p.host, 33, &e.timerId);
  }
  return true;
}

// [main-thread]
void g_destroy(const clap_plugin_t* plugin) {
  Plugin& p = *Plugin::from(plugin);
  EditorSide& e = p.editor;
  r318gui::XErrorGuard guard;
  closeOpenGesture(p);
  if (e.timerId != CLAP_INVALID_ID) {
    if (auto* timers = hostTimers(p); timers && timers->unregister_timer) {
      timers->unregister_timer(p.host, e.timerId);
      e.timerId = CLAP_INVALID_ID;
    }
  }
  Lock lock(e.mutex);
  deleteGui(e);
  r318gui::syncDisplay(e.display);
}

// [main-thread]
bool g_set_scale(const clap_plugin_t*, double) { return false; }

// [main-thread]
bool g_get_size(const clap_plugin_t* plugin, uint32_t* w, uint32_t* h) {
  const EditorSide& e = Plugin::from(plugin)->editor;
  if (w) *w = static_cast<uint32_t>(std::lround(e.width));
  if (h) *h = static_cast<uint32_t>(std::lround(e.height));
  return true;
}

// [main-thread]
bool g_can_resize(const clap_plugin_t*) { return true; }

// [main-thread]
bool g_resize_hints(const clap_plugin_t*, clap_gui_resize_hints_t* hints) {
  if (!hints) return false;
  hints->can_resize_horizontally = true;
  hints->can_resize_vertically = true;
  hints->preserve_aspect_ratio = true;
  hints->aspect_ratio_width = static_cast<uint32_t>(r318gui::DESIGN_WIDTH);
  hints->aspect_ratio_height = static_cast<uint32_t>(r318gui::DESIGN_HEIGHT);
  return true;
}

// [main-thread]
bool g_adjust_size(const clap_plugin_t*, uint32_t* w, uint32_t* h) {
  if (!w || !h) return false;
  *w = static_cast<uint32_t>(
      std::clamp(static_cast<int64_t>(*w), int64_t{r318gui::MIN_WIDTH}, int64_t{r318gui::MAX_WIDTH}));
  *h = static_cast<uint32_t>(r318gui::heightFor(static_cast<int>(*w)));
  return true;
}

// [main-thread]
bool g_set_size(const clap_plugin_t* plugin, uint32_t w, uint32_t h) {
  EditorSide& e = Plugin::from(plugin)->editor;
  r318gui::XErrorGuard guard;
  Lock lock(e.mutex);
  e.width = w;
  e.height = h;
  if (e.gui) e.gui->resize(static_cast<int>(w), static_cast<int>(h));
  return true;
}

// [main-thread]
bool g_set_parent(const clap_plugin_t* plugin, const clap_window_t* window) {
  EditorSide& e = Plugin::from(plugin)->editor;
  r318gui::XErrorGuard guard;
  Lock lock(e.mutex);
  r318gui::Gui* gui = e.gui;
  if (!gui) return false;
  if (gui->window) gui->destroyWindow();
  if (!e.display) return false;
  gui->openWindow(e.display, window ? window->x11 : 0, static_cast<int>(std::lround(e.width)),
                  static_cast<int>(std::lround(e.height)));
  return true;
}

// [main-thread]
bool g_set_transient(const clap_plugin_t*, const clap_window_t*) { return false; }

// [main-thread]
void g_suggest_title(const clap_plugin_t*, const char*) {}

// [main-thread]
bool g_show(const clap_plugin_t* plugin) {
  EditorSide& e = Plugin::from(plugin)->editor;
  r318gui::XErrorGuard guard;
  Lock lock(e.mutex);
  if (!e.gui) return false;
  e.gui->show();
  return true;
}

// [main-thread]
bool g_hide(const clap_plugin_t* plugin) {
  EditorSide& e = Plugin::from(plugin)->editor;
  r318gui::XErrorGuard guard;
  Lock lock(e.mutex);
  if (!e.gui) return false;
  e.gui->hide();
  return true;
}

}  // namespace

const clap_plugin_gui_t EXT_GUI = {
    g_supported,  g_preferred,     g_create,        g_destroy,     g_set_scale,
    g_get_size,   g_can_resize,    g_resize_hints,  g_adjust_size, g_set_size,
    g_set_parent, g_set_transient, g_suggest_title, g_show,        g_hide,
};

}  // namespace r318
