#include "gui/Gui.h"

#include <X11/Xlib.h>
#include <cairo-xlib.h>

namespace r318gui {

Gui::~Gui() {
  destroyWindow();
  if (panel) cairo_surface_destroy(panel);
  panel = nullptr;
}

void Gui::destroyWindow() {
  if (surface) cairo_surface_destroy(surface);
  surface = nullptr;
  if (panelCache) cairo_surface_destroy(panelCache);
  panelCache = nullptr;
  panelCacheScale = 0;
  if (window && dpy) XDestroyWindow(dpy, window);
  window = 0;
}

void Gui::present() {
  if (!surface) return;
  cairo_t* cr = cairo_create(surface);
  // Drawn into a group first so the window never shows a half-painted frame.
  cairo_push_group(cr);
  drawTo(cr);
  cairo_pop_group_to_source(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  if (dpy) XFlush(dpy);
}

}  // namespace r318gui
