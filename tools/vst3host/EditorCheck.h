#pragma once
// The plug-in's editor in a desktop window: opened, given time for its timers, resized and closed, with what
// was seen printed to standard output.
#include "HostedPlugin.h"

namespace vst3host {

// Prints "opened W H INKED", "resized W H INKED" (INKED: the share of the window's pixels that are not
// black) and "closed". Returns a process exit code.
int checkEditor(HostedPlugin& plugin, int resizeWidth, int resizeHeight);

}  // namespace vst3host
