// The editor's X11 child window: creation inside the host's window, size, mapping.
#include <X11/Xlib.h>
#include <cairo-xlib.h>

#include <algorithm>

#include "gui/Gui.h"

namespace r318gui {

void Gui::openWindow(Display* display, unsigned long parentWindow, int w, int h) {
  if (window) destroyWindow();
  width = w;
  height = h;
  dpy = display;
  parent = parentWindow;
  const int screen = DefaultScreen(dpy);
  const Window into = parent ? parent : RootWindow(dpy, screen);

  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;
  attributes.event_mask = ButtonPressMask | ButtonReleaseMask | KeyPressMask | PointerMotionMask | LeaveWindowMask |
                          ExposureMask | StructureNotifyMask;
  window = XCreateWindow(dpy, into, 0, 0, std::max(w, 1), std::max(h, 1), 0, CopyFromParent, InputOutput,
                         CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
  surface = cairo_xlib_surface_create(dpy, window, DefaultVisual(dpy, screen), w, h);
  if (!panel) panel = decodePanelPicture();
}

void Gui::resize(int w, int h) {
  if (!window) return;
  width = w;
  height = h;
  if (!surface) return;
  XResizeWindow(dpy, window, static_cast<unsigned>(w), static_cast<unsigned>(h));
  cairo_xlib_surface_set_size(surface, w, h);
  present();
}

void Gui::show() {
  if (!window || !surface) return;
  XMapWindow(dpy, window);
  XFlush(dpy);
  present();
}

void Gui::hide() {
  if (!window) return;
  XUnmapWindow(dpy, window);
  XFlush(dpy);
}

void Gui::curvesChanged() {
  // The next frame recomputes the curves. Nothing else in the frame may have changed, so the remembered
  // signature is dropped too, or that frame would wait for the next mouse move.
  plotKey.clear();
  lastSignature.clear();
}

}  // namespace r318gui
