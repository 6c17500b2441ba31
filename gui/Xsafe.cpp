#include "gui/Xsafe.h"

#include <X11/Xlib.h>

#include <vector>

namespace r318gui {

namespace {

thread_local int depth = 0;
thread_local XErrorHandler prevH = nullptr;

int onError(Display* dpy, XErrorEvent* event) {
  {
    std::lock_guard<std::mutex> lock(xErrorRegistry().mutex);
    if (xErrorRegistry().displays.count(dpy)) return 0;
  }
  if (prevH && prevH != onError) return prevH(dpy, event);
  return 0;
}

}  // namespace

XErrorRegistry& xErrorRegistry() {
  static XErrorRegistry instance;
  return instance;
}

void guardDisplay(Display* dpy) {
  std::lock_guard<std::mutex> lock(xErrorRegistry().mutex);
  xErrorRegistry().displays.insert(dpy);
}

void unguardDisplay(Display* dpy) {
  std::lock_guard<std::mutex> lock(xErrorRegistry().mutex);
  xErrorRegistry().displays.erase(dpy);
}

XErrorGuard::XErrorGuard() {
  if (depth++ > 0) return;
  XErrorHandler old = XSetErrorHandler(onError);
  prevH = old == onError ? nullptr : old;
}

XErrorGuard::~XErrorGuard() {
  if (--depth > 0) return;
  std::vector<Display*> displays;
  {
    std::lock_guard<std::mutex> lock(xErrorRegistry().mutex);
    displays.assign(xErrorRegistry().displays.begin(), xErrorRegistry().displays.end());
  }
  // Errors of requests made inside the scope arrive here, while onError still catches them.
  for (Display* dpy : displays) XSync(dpy, False);
  XErrorHandler replaced = XSetErrorHandler(prevH);
  if (replaced != onError) XSetErrorHandler(replaced);
  prevH = nullptr;
}

}  // namespace r318gui
