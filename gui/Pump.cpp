// Draining the editor window's X events and repainting when the frame changed.
#include <X11/Xlib.h>

#include "gui/Gui.h"

namespace r318gui {

void Gui::pump() {
  if (!dpy) return;
  bool changed = false;
  while (XPending(dpy) > 0) {
    XEvent event;
    XNextEvent(dpy, &event);
    if (!window) continue;
    if (event.type == DestroyNotify && event.xdestroywindow.window == window) {
      // The host destroyed our window with its own: forget it, a new set_parent makes another.
      if (surface) cairo_surface_destroy(surface);
      surface = nullptr;
      window = 0;
      continue;
    }
    if (event.xany.window != window) continue;
    changed |= handle(event);
  }
  if (!window) return;
  std::string now = signature();
  if (!changed && now == lastSignature) return;
  lastSignature = std::move(now);
  if (surface) present();
}

bool Gui::handle(const XEvent& event) {
  switch (event.type) {
    case ButtonPress: {
      const bool wasOpen = menuOpen;
      const bool changed =
          press(static_cast<int>(event.xbutton.button), event.xbutton.x, event.xbutton.y, event.xbutton.time / 1000.0);
      // The open menu takes the keyboard, so that Escape reaches it.
      if (menuOpen && !wasOpen && dpy && window) XSetInputFocus(dpy, window, RevertToParent, event.xbutton.time);
      return changed;
    }
    case ButtonRelease:
      return release(static_cast<int>(event.xbutton.button));
    case MotionNotify:
      return motion(event.xmotion.x, event.xmotion.y);
    case KeyPress:
      return key(XLookupKeysym(const_cast<XKeyEvent*>(&event.xkey), 0));
    case LeaveNotify:
      return leave();
    case Expose:
      return true;
    default:
      return false;
  }
}

}  // namespace r318gui
