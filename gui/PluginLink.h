#pragma once
// Where the editor meets the plug-in record: binding a new editor's callables, the timer's copy of what the
// audio side publishes, and a frame rendered off screen for tools.
#include <string>

namespace r318 {
struct Plugin;
}

namespace r318gui {

struct Gui;

// [main-thread] A new editor whose callables read and write this plug-in.
Gui* newGui(r318::Plugin& p);

// [main-thread] Peak, plot readiness, status line, processing state, oversampling and drive readings.
void takeOverState(r318::Plugin& p, Gui& gui);

// [main-thread] Draws one frame of the plug-in's editor at `width` into a PNG file without any X server,
// waiting up to `plotWaitSeconds` for the response curves. False when the file cannot be written.
bool renderOffscreen(r318::Plugin& p, int width, const std::string& path, double plotWaitSeconds);

}  // namespace r318gui
