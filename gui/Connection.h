#pragma once
// The editor's own connection to the X server, registered with the X error guard so its protocol errors stay with the
// editor.
typedef struct _XDisplay Display;

namespace r318gui {

// [main-thread] A new connection to the default display, or null when no server answers.
Display* openDisplay();

// [main-thread] Waits until the server has handled every request sent on `dpy`; nothing when it is null.
void syncDisplay(Display* dpy);

// [main-thread] Syncs, unregisters and closes a connection from openDisplay; nothing when it is null.
void closeDisplay(Display* dpy);

}  // namespace r318gui
