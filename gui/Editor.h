#pragma once
// The plug-in's editor as the host sees it: the CLAP GUI and timer-support tables, and the teardown that
// instance destruction runs.
#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>

namespace r318 {
struct Plugin;
}

namespace r318gui {

extern const clap_plugin_gui_t EXT_GUI;
extern const clap_plugin_timer_support_t EXT_TIMER;

// [main-thread] Deletes the editor and closes the instance's display; the timer must be unregistered already.
void teardownEditor(r318::Plugin& p);

// Height for a width at the editor's fixed aspect, 1800:935.
int heightFor(int width);

}  // namespace r318gui
