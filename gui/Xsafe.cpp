#include "gui/Xsafe.h"

#include <X11/Xlib.h>

#include <vector>

namespace xsafe {

namespace {

thread_local int depth = 0;
thread_local XErrorHandler prevH = nullptr;

int onError(Display* dpy, XErrorEvent* event) {
    {
        std::lock_guard<std::mutex> lock(reg().mutex);
        if (reg().displays.count(dpy)) return 0;
    }
    if (prevH && prevH != onError) return prevH(dpy, event);
    return 0;
}

}  // namespace

Reg& reg() {
    static Reg instance;
    return instance;
}

void add(Display* dpy) {
    std::lock_guard<std::mutex> lock(reg().mutex);
    reg().displays.insert(dpy);
}

void remove(Display* dpy) {
    std::lock_guard<std::mutex> lock(reg().mutex);
    reg().displays.erase(dpy);
}

Guard::Guard() {
    if (depth++ > 0) return;
    XErrorHandler old = XSetErrorHandler(onError);
    prevH = old == onError ? nullptr : old;
}

Guard::~Guard() {
    if (--depth > 0) return;
    std::vector<Display*> displays;
    {
        std::lock_guard<std::mutex> lock(reg().mutex);
        displays.assign(reg().displays.begin(), reg().displays.end());
    }
    // Errors of requests made inside the scope arrive here, while onError still catches them.
    for (Display* dpy : displays) XSync(dpy, False);
    XErrorHandler replaced = XSetErrorHandler(prevH);
    if (replaced != onError) XSetErrorHandler(replaced);
    prevH = nullptr;
}

}  // namespace xsafe
