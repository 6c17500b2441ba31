#include "tools/r318/EditorWindow.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace r318cli {
namespace {

// The window opens at the editor's size, or smaller when the screen is: at most this share of the screen.
constexpr double SCREEN_SHARE = 0.9;
constexpr uint32_t HUGE_SIZE = 100000;

// Our own window's errors (a request racing the window manager, say) must not end the program the way Xlib's
// default handler does; the editor handles its own display's errors itself.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }
XErrorHandler previousHandler = nullptr;

std::string displayName() {
  const char* const name = std::getenv("DISPLAY");
  return name && *name ? std::string("\"") + name + "\"" : "(DISPLAY is not set)";
}

}  // namespace

EditorWindow::EditorWindow(r318host::Instance& instance, r318host::Host& host, const std::string& title)
    : instance_(instance), host_(host) {
  gui_ = static_cast<const clap_plugin_gui_t*>(instance_.extension(CLAP_EXT_GUI));
  if (!gui_ || !gui_->is_api_supported(instance_.plugin(), CLAP_WINDOW_API_X11, false))
    throw CliError("the plug-in has no editor for X11");
  dpy_ = XOpenDisplay(nullptr);
  if (!dpy_) throw CliError("cannot open the X display " + displayName());
  previousHandler = XSetErrorHandler(ignoreErrors);
  try {
    open(title);
  } catch (...) {
    close();
    throw;
  }
}

EditorWindow::~EditorWindow() { close(); }

int EditorWindow::connection() const { return ConnectionNumber(dpy_); }

void EditorWindow::open(const std::string& title) {
  const clap_plugin_t* plugin = instance_.plugin();
  if (!gui_->create(plugin, CLAP_WINDOW_API_X11, false)) throw CliError("the plug-in could not open its editor");
  created_ = true;

  gui_->get_size(plugin, &width_, &height_);
  Screen* screen = DefaultScreenOfDisplay(dpy_);
  double const fit = std::min({1.0, SCREEN_SHARE * WidthOfScreen(screen) / std::max(width_, 1u),
                               SCREEN_SHARE * HeightOfScreen(screen) / std::max(height_, 1u)});
  if (fit < 1.0 && gui_->can_resize(plugin)) {
    width_ = static_cast<uint32_t>(width_ * fit);
    height_ = static_cast<uint32_t>(height_ * fit);
    gui_->adjust_size(plugin, &width_, &height_);
  }
  gui_->set_size(plugin, width_, height_);

  window_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, width_, height_, 0, 0, 0);
  setTitle(title);
  setSizeHints();
  deleteWindow_ = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
  Atom protocols[1] = {deleteWindow_};
  XSetWMProtocols(dpy_, window_, protocols, 1);
  XSelectInput(dpy_, window_, StructureNotifyMask);

  clap_window_t parent{};
  parent.api = CLAP_WINDOW_API_X11;
  parent.x11 = window_;
  if (!gui_->set_parent(plugin, &parent)) throw CliError("the plug-in could not place its editor in a window");
  XMapWindow(dpy_, window_);
  XSync(dpy_, False);
  gui_->show(plugin);
}

void EditorWindow::close() {
  if (created_) gui_->destroy(instance_.plugin());
  created_ = false;
  if (window_) XDestroyWindow(dpy_, window_);
  window_ = 0;
  XCloseDisplay(dpy_);
  XSetErrorHandler(previousHandler);
}

void EditorWindow::setTitle(const std::string& title) {
  XStoreName(dpy_, window_, title.c_str());
  XChangeProperty(dpy_, window_, XInternAtom(dpy_, "_NET_WM_NAME", False), XInternAtom(dpy_, "UTF8_STRING", False), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                  static_cast<int>(title.size()));
  XClassHint hint{const_cast<char*>("r318"), const_cast<char*>("r318")};
  XSetClassHint(dpy_, window_, &hint);
}

// The window manager keeps the editor's aspect ratio and its smallest and largest sizes.
void EditorWindow::setSizeHints() {
  const clap_plugin_t* plugin = instance_.plugin();
  XSizeHints* hints = XAllocSizeHints();
  hints->flags = PMinSize | PMaxSize;
  if (!gui_->can_resize(plugin)) {
    hints->min_width = hints->max_width = static_cast<int>(width_);
    hints->min_height = hints->max_height = static_cast<int>(height_);
  } else {
    uint32_t w = 1, h = 1;
    gui_->adjust_size(plugin, &w, &h);
    hints->min_width = static_cast<int>(w);
    hints->min_height = static_cast<int>(h);
    w = h = HUGE_SIZE;
    gui_->adjust_size(plugin, &w, &h);
    hints->max_width = static_cast<int>(w);
    hints->max_height = static_cast<int>(h);
    clap_gui_resize_hints_t resize{};
    if (gui_->get_resize_hints(plugin, &resize) && resize.preserve_aspect_ratio && resize.aspect_ratio_width &&
        resize.aspect_ratio_height) {
      hints->flags |= PAspect;
      hints->min_aspect.x = hints->max_aspect.x = static_cast<int>(resize.aspect_ratio_width);
      hints->min_aspect.y = hints->max_aspect.y = static_cast<int>(resize.aspect_ratio_height);
    }
  }
  XSetWMNormalHints(dpy_, window_, hints);
  XFree(hints);
}

// The user or the window manager gave the window a new size: the editor takes the nearest size it accepts,
// and the window follows when that differs.
void EditorWindow::resized(uint32_t width, uint32_t height) {
  if (width == width_ && height == height_) return;
  const clap_plugin_t* plugin = instance_.plugin();
  uint32_t w = width, h = height;
  if (!gui_->can_resize(plugin) || !gui_->adjust_size(plugin, &w, &h)) {
    w = width_;
    h = height_;
  }
  if (w != width_ || h != height_) gui_->set_size(plugin, w, h);
  width_ = w;
  height_ = h;
  if (w != width || h != height) XResizeWindow(dpy_, window_, w, h);
}

bool EditorWindow::pump() {
  while (open_ && XPending(dpy_) > 0) {
    XEvent event;
    XNextEvent(dpy_, &event);
    if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow_)
      open_ = false;
    else if (event.type == ConfigureNotify && event.xconfigure.window == window_)
      resized(static_cast<uint32_t>(event.xconfigure.width), static_cast<uint32_t>(event.xconfigure.height));
  }
  r318host::Host::GuiRequests const requests = host_.takeGuiRequests();
  if (requests.hintsChanged) setSizeHints();
  if (requests.resize) XResizeWindow(dpy_, window_, requests.width, requests.height);
  if (requests.closed) open_ = false;
  XFlush(dpy_);
  return open_;
}

}  // namespace r318cli
