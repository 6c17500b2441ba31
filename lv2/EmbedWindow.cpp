#include "lv2/EmbedWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "gui/Xsafe.h"

namespace r318lv2 {

namespace {

void setHints(Display* dpy, Window window, const SizeHints& hints) {
  XSizeHints* h = XAllocSizeHints();
  if (!h) return;
  h->flags = PMinSize | PMaxSize;
  h->min_width = hints.minWidth;
  h->min_height = hints.minHeight;
  h->max_width = hints.maxWidth;
  h->max_height = hints.maxHeight;
  if (hints.aspectWidth > 0 && hints.aspectHeight > 0) {
    h->flags |= PAspect;
    h->min_aspect.x = h->max_aspect.x = hints.aspectWidth;
    h->min_aspect.y = h->max_aspect.y = hints.aspectHeight;
  }
  XSetWMNormalHints(dpy, window, h);
  XFree(h);
}

}  // namespace

bool EmbedWindow::open(unsigned long parent, int width, int height, const SizeHints& hints) {
  r318gui::XErrorGuard guard;
  dpy_ = XOpenDisplay(nullptr);
  if (!dpy_) return false;
  r318gui::guardDisplay(dpy_);
  const int screen = DefaultScreen(dpy_);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(dpy_, screen);
  attributes.event_mask = StructureNotifyMask;
  window_ = XCreateWindow(dpy_, parent ? parent : RootWindow(dpy_, screen), 0, 0, width, height, 0, CopyFromParent,
                          InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
  width_ = width;
  height_ = height;
  setHints(dpy_, window_, hints);
  XMapWindow(dpy_, window_);
  // The editor's own connection creates its window inside this one: the server must know it first.
  XSync(dpy_, False);
  return true;
}

EmbedWindow::~EmbedWindow() {
  if (!dpy_) return;
  r318gui::XErrorGuard guard;
  if (window_) XDestroyWindow(dpy_, window_);
  {
    r318gui::XErrorGuard closing;
    XSync(dpy_, False);
    r318gui::unguardDisplay(dpy_);
  }
  XCloseDisplay(dpy_);
}

EmbedWindow::Changes EmbedWindow::pump() {
  Changes changes;
  if (!dpy_) return changes;
  r318gui::XErrorGuard guard;
  while (XPending(dpy_) > 0) {
    XEvent event;
    XNextEvent(dpy_, &event);
    if (!window_ || event.xany.window != window_) continue;
    if (event.type == DestroyNotify) {
      window_ = 0;
      changes.gone = true;
    } else if (event.type == ConfigureNotify &&
               (event.xconfigure.width != width_ || event.xconfigure.height != height_)) {
      width_ = event.xconfigure.width;
      height_ = event.xconfigure.height;
      changes.resized = true;
    }
  }
  changes.width = width_;
  changes.height = height_;
  return changes;
}

void EmbedWindow::resize(int width, int height) {
  if (!dpy_ || !window_) return;
  r318gui::XErrorGuard guard;
  width_ = width;  // so the ConfigureNotify that follows reads as no change
  height_ = height;
  XResizeWindow(dpy_, window_, width, height);
  XFlush(dpy_);
}

}  // namespace r318lv2
