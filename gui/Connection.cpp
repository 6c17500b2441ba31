#include "gui/Connection.h"

#include <X11/Xlib.h>

#include "gui/Xsafe.h"

namespace r318gui {

Display* openDisplay() {
  XErrorGuard opening;
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy) guardDisplay(dpy);
  return dpy;
}

void syncDisplay(Display* dpy) {
  if (dpy) XSync(dpy, False);
}

void closeDisplay(Display* dpy) {
  if (!dpy) return;
  XErrorGuard closing;
  XSync(dpy, False);
  unguardDisplay(dpy);
  XCloseDisplay(dpy);
}

}  // namespace r318gui
