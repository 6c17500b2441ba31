#include "gui/Connection.h"

#include <X11/Xlib.h>

#include "gui/Xsafe.h"

namespace r318gui {

Display* openDisplay() {
    xsafe::Guard opening;
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy) xsafe::add(dpy);
    return dpy;
}

void syncDisplay(Display* dpy) {
    if (dpy) XSync(dpy, False);
}

void closeDisplay(Display* dpy) {
    if (!dpy) return;
    xsafe::Guard closing;
    XSync(dpy, False);
    xsafe::remove(dpy);
    XCloseDisplay(dpy);
}

}  // namespace r318gui
