// The editor's 33 ms host timer: copies what the audio side publishes into the editor, then lets the editor
// handle its window events and repaint. It never waits for the editor lock.
#include <mutex>

#include "gui/Gui.h"
#include "gui/Xsafe.h"
#include "plugin/Editor.h"
#include "plugin/Plugin.h"

namespace r318 {
namespace {

// [main-thread]
void on_timer(const clap_plugin_t* plugin, clap_id) {
  Plugin& p = *Plugin::from(plugin);
  EditorSide& e = p.editor;
  r318gui::XErrorGuard guard;
  std::unique_lock<std::recursive_mutex> outer(e.mutex, std::try_to_lock);
  if (!outer.owns_lock() || !e.gui) return;
  try {
    {
      std::unique_lock<std::recursive_mutex> inner(e.mutex, std::try_to_lock);
      if (inner.owns_lock()) takeOverState(p, *e.gui);
    }
    e.gui->pump();
  } catch (...) {
    // A failed tick is dropped; the next one starts afresh.
  }
}

}  // namespace

const clap_plugin_timer_support_t EXT_TIMER = {on_timer};

}  // namespace r318
