#pragma once
// The editor's side of one instance: the editor record and its display connection, the host timer, the
// status line and the response plot. Only the editor glue (GuiExt, TimerExt, EditorBinding, Offscreen) uses it.
// [main-thread] all of it. The entry points hold `mutex` while they use `gui`, `display` and the size; the timer
// only tries it, so a tick never waits for an entry point that is calling back into the host.
#include <mutex>
#include <string>
#include <vector>

#include <clap/id.h>

#include "gui/Layout.h"
#include "plugin/PlotJob.h"
#include "plugin/PresetChoices.h"

struct _XDisplay;  // Xlib's Display

namespace r318gui {
struct Gui;
}

namespace r318 {

struct EditorSide {
  r318gui::Gui* gui = nullptr;
  _XDisplay* display = nullptr;  // opened with the first editor, kept for the next until the instance ends
  clap_id timerId = CLAP_INVALID_ID;
  std::recursive_mutex mutex;
  double width = r318gui::DEFAULT_WIDTH;
  double height = 0.0;
  std::string statusText;  // the line shown
  std::string statusTail;  // and its part after the CPU figure, with the ticks since the figure last changed
  int statusTicks = 0;
  int openGesture = -1;  // the parameter the editor holds in a gesture (a drag), -1 when none
  PlotJob plot;
  std::vector<PresetChoice> presetChoices;  // the list the editor read last; its loads name entries of it
};

}  // namespace r318
