// The CLAP GUI extension: creation, embedding, sizing, showing and teardown of the editor window. Every entry
// runs on the host's main thread inside an xsafe::Guard, so X errors of the editor's displays stay here.
#include "gui/Editor.h"

#include <X11/Xlib.h>
#include <cairo-xlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <clap/ext/params.h>

#include "gui/Gui.h"
#include "gui/PlotCore.h"
#include "gui/PluginLink.h"
#include "gui/Xsafe.h"
#include "plugin/Plugin.h"

namespace r318gui {

using r318::Plugin;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

const clap_host_timer_support_t* hostTimers(const Plugin& p) {
    if (!p.host || !p.host->get_extension) return nullptr;
    return static_cast<const clap_host_timer_support_t*>(p.host->get_extension(p.host, CLAP_EXT_TIMER_SUPPORT));
}

void requestFlush(const Plugin& p) {
    if (!p.host || !p.host->get_extension) return;
    auto* params = static_cast<const clap_host_params_t*>(p.host->get_extension(p.host, CLAP_EXT_PARAMS));
    if (params && params->request_flush) params->request_flush(p.host);
}

bool isOurApi(const char* api, bool floating) { return api && std::strcmp(api, CLAP_WINDOW_API_X11) == 0 && !floating; }

// A drag still open when the editor closes is ended with one gesture-end entry.
void closeOpenGesture(Plugin& p) {
    {
        std::lock_guard<std::mutex> lock(p.eventQueueMutex);
        const int id = p.gestureParam;
        if (id < 0 || id >= r318::NUM_PARAMS) return;
        p.gestureParam = -1;
        p.editorEvents.push_back({id, 0.0, r318::GuiEv::GESTURE_END});
    }
    requestFlush(p);
}

void deleteGui(Plugin& p) {
    if (!p.gui) return;
    delete p.gui;
    p.gui = nullptr;
}

// [main-thread]
bool g_supported(const clap_plugin_t*, const char* api, bool floating) { return isOurApi(api, floating); }

// [main-thread]
bool g_preferred(const clap_plugin_t*, const char** api, bool* floating) {
    if (api) *api = CLAP_WINDOW_API_X11;
    if (floating) *floating = false;
    return true;
}

// [main-thread]
bool g_create(const clap_plugin_t* plugin, const char* api, bool floating) {
    if (!isOurApi(api, floating)) return false;
    Plugin& p = *Plugin::from(plugin);
    xsafe::Guard guard;
    {
        Lock lock(p.editorMutex);
        if (!p.display) {
            xsafe::Guard opening;
            Display* dpy = XOpenDisplay(nullptr);
            if (!dpy) return false;
            xsafe::add(dpy);
            p.display = dpy;
        }
        if (!p.gui) p.gui = newGui(p);
        p.editorHeight = DESIGN_HEIGHT * p.editorWidth / DESIGN_WIDTH;
    }
    if (p.timerId == CLAP_INVALID_ID) {
        if (auto* timers = hostTimers(p); timers && timers->register_timer)
            timers->register_timer(p.host, 33, &p.timerId);
    }
    return true;
}

// [main-thread]
void g_destroy(const clap_plugin_t* plugin) {
    Plugin& p = *Plugin::from(plugin);
    xsafe::Guard guard;
    closeOpenGesture(p);
    if (p.timerId != CLAP_INVALID_ID) {
        if (auto* timers = hostTimers(p); timers && timers->unregister_timer) {
            timers->unregister_timer(p.host, p.timerId);
            p.timerId = CLAP_INVALID_ID;
        }
    }
    Lock lock(p.editorMutex);
    deleteGui(p);
    if (p.display) XSync(p.display, False);
}

// [main-thread]
bool g_set_scale(const clap_plugin_t*, double) { return false; }

// [main-thread]
bool g_get_size(const clap_plugin_t* plugin, uint32_t* w, uint32_t* h) {
    const Plugin& p = *Plugin::from(plugin);
    if (w) *w = static_cast<uint32_t>(std::lround(p.editorWidth));
    if (h) *h = static_cast<uint32_t>(std::lround(p.editorHeight));
    return true;
}

// [main-thread]
bool g_can_resize(const clap_plugin_t*) { return true; }

// [main-thread]
bool g_resize_hints(const clap_plugin_t*, clap_gui_resize_hints_t* hints) {
    if (!hints) return false;
    hints->can_resize_horizontally = true;
    hints->can_resize_vertically = true;
    hints->preserve_aspect_ratio = true;
    hints->aspect_ratio_width = 1800;
    hints->aspect_ratio_height = 935;
    return true;
}

// [main-thread]
bool g_adjust_size(const clap_plugin_t*, uint32_t* w, uint32_t* h) {
    if (!w || !h) return false;
    *w = static_cast<uint32_t>(std::clamp(static_cast<int64_t>(*w), int64_t{MIN_WIDTH}, int64_t{MAX_WIDTH}));
    *h = static_cast<uint32_t>(heightFor(static_cast<int>(*w)));
    return true;
}

// [main-thread]
bool g_set_size(const clap_plugin_t* plugin, uint32_t w, uint32_t h) {
    Plugin& p = *Plugin::from(plugin);
    xsafe::Guard guard;
    Lock lock(p.editorMutex);
    p.editorWidth = w;
    p.editorHeight = h;
    Gui* gui = p.gui;
    if (gui && gui->window) {
        gui->width = static_cast<int>(w);
        gui->height = static_cast<int>(h);
        if (gui->surface) {
            XResizeWindow(gui->dpy, gui->window, w, h);
            cairo_xlib_surface_set_size(gui->surface, static_cast<int>(w), static_cast<int>(h));
            gui->present();
        }
    }
    return true;
}

// [main-thread]
bool g_set_parent(const clap_plugin_t* plugin, const clap_window_t* window) {
    Plugin& p = *Plugin::from(plugin);
    xsafe::Guard guard;
    Lock lock(p.editorMutex);
    Gui* gui = p.gui;
    if (!gui) return false;
    if (gui->window) gui->destroyWindow();
    if (!p.display) return false;

    const int w = static_cast<int>(std::lround(p.editorWidth));
    const int h = static_cast<int>(std::lround(p.editorHeight));
    gui->width = w;
    gui->height = h;
    gui->dpy = p.display;
    gui->parent = window ? window->x11 : 0;
    Display* dpy = gui->dpy;
    const int screen = DefaultScreen(dpy);
    const Window parent = gui->parent ? gui->parent : RootWindow(dpy, screen);

    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask |
                            ExposureMask | StructureNotifyMask;
    gui->window = XCreateWindow(dpy, parent, 0, 0, std::max(w, 1), std::max(h, 1), 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
    gui->surface = cairo_xlib_surface_create(dpy, gui->window, DefaultVisual(dpy, screen), w, h);
    if (!gui->panel) gui->panel = decodePanelPicture();
    return true;
}

// [main-thread]
bool g_set_transient(const clap_plugin_t*, const clap_window_t*) { return false; }

// [main-thread]
void g_suggest_title(const clap_plugin_t*, const char*) {}

// [main-thread]
bool g_show(const clap_plugin_t* plugin) {
    Plugin& p = *Plugin::from(plugin);
    xsafe::Guard guard;
    Lock lock(p.editorMutex);
    Gui* gui = p.gui;
    if (!gui) return false;
    if (gui->window && gui->surface) {
        XMapWindow(gui->dpy, gui->window);
        XFlush(gui->dpy);
        gui->present();
    }
    return true;
}

// [main-thread]
bool g_hide(const clap_plugin_t* plugin) {
    Plugin& p = *Plugin::from(plugin);
    xsafe::Guard guard;
    Lock lock(p.editorMutex);
    Gui* gui = p.gui;
    if (!gui) return false;
    if (gui->window) {
        XUnmapWindow(gui->dpy, gui->window);
        XFlush(gui->dpy);
    }
    return true;
}

}  // namespace

Gui* newGui(Plugin& p) {
    auto* gui = new Gui;
    gui->getParam = [&p](int i) { return p.readValue(i); };
    gui->setParam = [&p](int i, double v) { p.setValue(i, v); };
    gui->readStatus = [&p] { return p.statusText; };
    gui->gesture = [&p](int i, bool on) { p.gesture(i, on); };
    gui->resetPeak = [&p] { p.resetPeak(); };
#ifdef R318_PLOT
    gui->computeCurves = [&p](std::vector<double>& now, std::vector<double>& ref) { curves(p, now, ref); };
#endif
    return gui;
}

int heightFor(int width) { return static_cast<int>(std::lround(DESIGN_HEIGHT * width / DESIGN_WIDTH)); }

const clap_plugin_gui_t EXT_GUI = {
    g_supported, g_preferred, g_create,   g_destroy,      g_set_scale,       g_get_size,      g_can_resize,
    g_resize_hints, g_adjust_size, g_set_size, g_set_parent, g_set_transient, g_suggest_title, g_show, g_hide,
};

void teardownEditor(Plugin& p) {
    xsafe::Guard guard;
    Lock lock(p.editorMutex);
    deleteGui(p);
    if (p.display) {
        xsafe::Guard closing;
        XSync(p.display, False);
        xsafe::remove(p.display);
        XCloseDisplay(p.display);
        p.display = nullptr;
    }
}

}  // namespace r318gui
