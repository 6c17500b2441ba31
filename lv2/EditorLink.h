#pragma once
// What an editor that shows the running instance (through instance access) shares with it: the lock that
// keeps the instance's main-thread CLAP calls apart, whichever of the host's threads makes them; the edits
// the plug-in sends out while it processes; and the editor's timers, which the plug-in registers through
// the instance's host.
#include <atomic>
#include <mutex>

#include "face/ParamEventRing.h"
#include "lv2/EditorTimers.h"

namespace r318lv2 {

struct EditorLink {
  // Held around every main-thread CLAP call: LV2 hosts make them from their main thread, their editor
  // thread and their worker, where CLAP allows one thread only. Never taken on the audio thread.
  std::mutex mainThread;
  // Audio thread -> editor: the values and gestures the plug-in sends out, pushed while an editor is attached.
  r318face::ParamEventRing edits;
  std::atomic<bool> attached{false};
  // The attached editor's timers. [ui-thread, under mainThread]
  EditorTimers* timers = nullptr;
};

}  // namespace r318lv2
