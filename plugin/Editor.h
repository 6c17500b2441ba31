#pragma once
// The editor glue: the CLAP gui and timer-support tables, the callables that bind an editor to an instance,
// the copy of what the audio side publishes, the editor's teardown, and a frame rendered off screen for tools.
#include <string>

#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>

namespace r318gui {
struct Gui;
}

namespace r318 {

struct Plugin;

extern const clap_plugin_gui_t EXT_GUI;
extern const clap_plugin_timer_support_t EXT_TIMER;

// [main-thread] A new editor whose callables read and write this instance.
r318gui::Gui* bindEditor(Plugin& p);

// [main-thread] Peak, plot readiness, status line, processing state, oversampling and drive readings.
void takeOverState(Plugin& p, r318gui::Gui& gui);

// [main-thread] Stops the plot thread, unregisters the timer, deletes the editor and closes the instance's
// display.
void closeEditor(Plugin& p);

// [main-thread] Draws one frame of the instance's editor at `width` into a PNG file without any X server,
// waiting up to `plotWaitSeconds` for the response curves. False when the file cannot be written.
bool renderOffscreen(Plugin& p, int width, const std::string& path, double plotWaitSeconds);

}  // namespace r318
