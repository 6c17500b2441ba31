// The editor as a host drives it through the CLAP GUI and timer extensions, on a private X server.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <clap/ext/params.h>

#include <chrono>
#include <cmath>
#include <cstring>

#include "gui/Gui.h"
#include "plugin/Editor.h"
#include "plugin/Extensions.h"
#include "plugin/Plugin.h"
#include "tests/gui/XvfbServer.h"
#include "tools/host/Events.h"
#include "tools/host/Host.h"

using r318::Plugin;

namespace {

TEST(EditorSize, AdjustClampsWidthAndDerivesHeight) {
  struct Case {
    uint32_t in, w, h;
  };
  const Case cases[] = {{500, 700, 364},    {700, 700, 364},    {701, 701, 364},    {1400, 1400, 727},
                        {2599, 2599, 1350}, {2600, 2600, 1351}, {4000, 2600, 1351}, {0, 700, 364}};
  for (const Case& c : cases) {
    uint32_t w = c.in, h = 5;
    EXPECT_TRUE(r318::EXT_GUI.adjust_size(nullptr, &w, &h));
    EXPECT_EQ(w, c.w) << c.in;
    EXPECT_EQ(h, c.h) << c.in;
  }
  clap_gui_resize_hints_t hints{};
  EXPECT_TRUE(r318::EXT_GUI.get_resize_hints(nullptr, &hints));
  EXPECT_TRUE(hints.preserve_aspect_ratio && hints.can_resize_horizontally && hints.can_resize_vertically);
  EXPECT_EQ(hints.aspect_ratio_width, 1800u);
  EXPECT_EQ(hints.aspect_ratio_height, 935u);
}

class Editor : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_X_SERVER();
    plugin = r318::createPlugin(host.clap());
    ASSERT_TRUE(plugin && plugin->init(plugin));
    p = Plugin::from(plugin);
    hostDpy = XOpenDisplay(nullptr);
    ASSERT_TRUE(hostDpy);
    XSetErrorHandler(countErrors);
    errors = 0;
  }
  void TearDown() override {
    if (plugin) plugin->destroy(plugin);
    if (hostDpy) {
      for (Window w : parents) XDestroyWindow(hostDpy, w);
      XCloseDisplay(hostDpy);
    }
  }

  static int countErrors(Display*, XErrorEvent*) {
    ++errors;
    return 0;
  }

  // A top-level window of the host's own, as a host's plug-in slot.
  Window hostWindow(int w = 1240, int h = 644) {
    Window win = XCreateSimpleWindow(hostDpy, DefaultRootWindow(hostDpy), 0, 0, w, h, 0, 0, 0);
    XMapWindow(hostDpy, win);
    XSync(hostDpy, False);
    parents.push_back(win);
    return win;
  }

  bool create() { return gui().create(plugin, CLAP_WINDOW_API_X11, false); }
  bool setParent(Window parent) {
    clap_window_t w{};
    w.api = CLAP_WINDOW_API_X11;
    w.x11 = parent;
    return gui().set_parent(plugin, &w);
  }
  void tick(int n = 1) {
    auto* timer =
        static_cast<const clap_plugin_timer_support_t*>(plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
    for (int i = 0; i < n; ++i) timer->on_timer(plugin, 0);
  }
  const clap_plugin_gui_t& gui() const {
    return *static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
  }

  // The editor window's pixel at (x, y), read back from the server.
  unsigned long pixel(int x, int y) {
    XImage* image = XGetImage(hostDpy, p->editor.gui->window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    unsigned long v = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return v;
  }

  static inline int errors = 0;
  r318host::Host host;
  const clap_plugin_t* plugin = nullptr;
  Plugin* p = nullptr;
  Display* hostDpy = nullptr;
  std::vector<Window> parents;
};

TEST_F(Editor, CreateAcceptsOnlyEmbeddedX11AndRegistersOneTimer) {
  EXPECT_FALSE(gui().create(plugin, CLAP_WINDOW_API_X11, true));
  EXPECT_FALSE(gui().create(plugin, "wayland", false));
  EXPECT_FALSE(gui().create(plugin, nullptr, false));
  EXPECT_TRUE(host.timers().empty());
  EXPECT_EQ(p->editor.gui, nullptr);
  EXPECT_TRUE(gui().is_api_supported(plugin, "x11", false));
  EXPECT_FALSE(gui().is_api_supported(plugin, "x11", true));

  ASSERT_TRUE(create());
  uint32_t w = 0, h = 0;
  EXPECT_TRUE(gui().get_size(plugin, &w, &h));
  EXPECT_EQ(w, 1240u) << "fits a 1366 x 768 screen with the host's window frame";
  EXPECT_EQ(h, 644u);
  ASSERT_EQ(host.timers().size(), 1u);
  EXPECT_EQ(host.timers()[0].periodMs, 33u);
  r318gui::Gui* first = p->editor.gui;
  ASSERT_TRUE(create());
  EXPECT_EQ(p->editor.gui, first) << "a second create keeps the editor";
  EXPECT_EQ(host.timers().size(), 1u);

  Display* dpy = p->editor.display;
  gui().destroy(plugin);
  EXPECT_EQ(p->editor.gui, nullptr);
  EXPECT_TRUE(host.timers().empty());
  EXPECT_EQ(p->editor.display, dpy) << "the connection stays open for the next editor";
  ASSERT_TRUE(create());
  EXPECT_EQ(p->editor.display, dpy);
}

TEST_F(Editor, CallsBeforeCreateFail) {
  EXPECT_FALSE(setParent(hostWindow()));
  EXPECT_FALSE(gui().show(plugin));
  EXPECT_FALSE(gui().hide(plugin));
  EXPECT_TRUE(gui().set_size(plugin, 1000, 400)) << "a size is stored even without an editor";
  uint32_t w = 0, h = 0;
  gui().get_size(plugin, &w, &h);
  EXPECT_EQ(w, 1000u);
  EXPECT_EQ(h, 400u);
}

TEST_F(Editor, EmbeddedWindowShowsTheFrameAndFollowsResizes) {
  Window parent = hostWindow(2600, 1400);
  ASSERT_TRUE(create());
  ASSERT_TRUE(setParent(parent));
  ASSERT_NE(p->editor.gui->panel, nullptr) << "the panel picture decodes";
  EXPECT_EQ(cairo_image_surface_get_width(p->editor.gui->panel), 1800);
  EXPECT_EQ(cairo_image_surface_get_height(p->editor.gui->panel), 260);
  ASSERT_TRUE(gui().show(plugin));
  tick(3);

  // Lower strip background left of the version text, and the plot background.
  const double s = 1240 / 1800.0, t = 1240 / 1200.0;
  EXPECT_EQ(pixel(4, static_cast<int>(260 * s + 60 * t)), 0x191b1fu);
  EXPECT_EQ(pixel(static_cast<int>(600 * t), static_cast<int>(260 * s + r318gui::PLOT_TOP * t + 100)), 0x14161au);
  XWindowAttributes a;
  XGetWindowAttributes(hostDpy, p->editor.gui->window, &a);
  EXPECT_EQ(a.width, 1240);
  EXPECT_EQ(a.height, 644);

  ASSERT_TRUE(gui().set_size(plugin, 2000, 1039));
  tick();
  XGetWindowAttributes(hostDpy, p->editor.gui->window, &a);
  EXPECT_EQ(a.width, 2000);
  EXPECT_EQ(a.height, 1039);
  EXPECT_EQ(pixel(1990, static_cast<int>(260 * 2000 / 1800.0 + r318gui::PLOT_TOP * 2000 / 1200.0 + 100)), 0x14161au);

  ASSERT_TRUE(gui().set_size(plugin, 900, 900)) << "a size off the aspect is used as given";
  XGetWindowAttributes(hostDpy, p->editor.gui->window, &a);
  EXPECT_EQ(a.height, 900);
  EXPECT_EQ(errors, 0);
}

TEST_F(Editor, SecondParentReplacesTheWindowAndKeepsThePicture) {
  ASSERT_TRUE(create());
  ASSERT_TRUE(setParent(hostWindow()));
  const unsigned long first = p->editor.gui->window;
  cairo_surface_t* picture = p->editor.gui->panel;
  ASSERT_TRUE(setParent(hostWindow()));
  EXPECT_NE(p->editor.gui->window, first);
  EXPECT_EQ(p->editor.gui->panel, picture);
  ASSERT_TRUE(gui().show(plugin));
  ASSERT_TRUE(gui().hide(plugin));
  XWindowAttributes a;
  EXPECT_EQ(XGetWindowAttributes(hostDpy, first, &a), 0) << "the first window is gone";
  XSync(hostDpy, False);
  errors = 0;
}

TEST_F(Editor, DestroyDuringADragEndsTheGestureOnce) {
  ASSERT_TRUE(create());
  p->editor.gui->gesture(2, true);
  p->editor.gui->setParam(2, 6.5);
  gui().destroy(plugin);
  std::vector<int> kinds;
  for (r318::GuiEv e; p->edits.ring.pop(e);) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<int>{r318::GuiEv::GESTURE_BEGIN, r318::GuiEv::VALUE, r318::GuiEv::GESTURE_END}));
  EXPECT_EQ(p->edits.gesture, -1);
}

TEST_F(Editor, HostDestroyingTheParentCostsNothing) {
  Window parent = hostWindow();
  ASSERT_TRUE(create());
  ASSERT_TRUE(setParent(parent));
  ASSERT_TRUE(gui().show(plugin));
  tick();
  XDestroyWindow(hostDpy, parent);
  parents.clear();
  XSync(hostDpy, False);
  // Requests on the vanished window before the editor hears of it: errors stay with the editor.
  EXPECT_TRUE(gui().set_size(plugin, 1000, 519));
  EXPECT_TRUE(gui().hide(plugin));
  tick(2);
  EXPECT_EQ(p->editor.gui->window, 0u) << "the DestroyNotify was taken";
  EXPECT_TRUE(gui().show(plugin));
  EXPECT_TRUE(setParent(hostWindow())) << "a new parent brings the editor back";
  EXPECT_TRUE(gui().show(plugin));
  tick();
  EXPECT_EQ(errors, 0);
}

// Mouse events through the server: a drag on BASS (A), taken by the timer's event pump, reaches the host.
TEST_F(Editor, DragThroughTheServerReachesTheHost) {
  ASSERT_TRUE(create());
  ASSERT_TRUE(setParent(hostWindow()));
  ASSERT_TRUE(gui().show(plugin));
  tick();
  const double s = 1240 / 1800.0;
  auto send = [&](int type, int y, unsigned button) {
    XEvent e{};
    e.type = type;
    e.xbutton.display = hostDpy;
    e.xbutton.window = p->editor.gui->window;
    e.xbutton.x = static_cast<int>(432 * s);
    e.xbutton.y = y;
    e.xbutton.button = button;
    e.xbutton.time = 1000;
    e.xbutton.same_screen = True;
    const long mask = type == MotionNotify  ? PointerMotionMask
                      : type == ButtonPress ? ButtonPressMask
                                            : ButtonReleaseMask;
    XSendEvent(hostDpy, p->editor.gui->window, False, mask, &e);
    XSync(hostDpy, False);
  };
  const int y0 = static_cast<int>(136 * s);
  send(ButtonPress, y0, 1);
  tick();
  EXPECT_EQ(p->editor.gui->draggedKnob, 3);
  send(MotionNotify, y0 - 50, 0);
  tick();
  send(ButtonRelease, y0 - 50, 1);
  tick();
  EXPECT_EQ(p->editor.gui->draggedKnob, -1);
  const double expected = std::round(10 * (5 + 50 * 0.04 / s)) / 10;
  EXPECT_DOUBLE_EQ(p->value(r318::P_A_BASS), expected);

  r318host::OutputEvents out;
  auto* params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
  params->flush(plugin, r318host::emptyInputEvents(), out.clap());
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out.at(0).type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(out.at(1).type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_DOUBLE_EQ(out.as<clap_event_param_value_t>(1).value, expected);
  EXPECT_EQ(out.at(2).type, CLAP_EVENT_PARAM_GESTURE_END);
  EXPECT_GT(host.flushRequests.load(), 0);
}

TEST_F(Editor, CurvesAppearOnceThePlotCoreIsBuilt) {
  ASSERT_TRUE(create());
  ASSERT_TRUE(setParent(hostWindow()));
  ASSERT_TRUE(gui().show(plugin));
  EXPECT_TRUE(p->editor.gui->curveNow.empty()) << "the first frame only starts the plot core";
  // The core takes a second or two in a plain build; sanitizer builds on a busy machine take far longer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (p->editor.gui->curveNow.empty() && std::chrono::steady_clock::now() < deadline) {
    tick();
    usleep(20000);
  }
  EXPECT_EQ(p->editor.gui->curveNow.size(), 120u) << "no mouse move needed to show the curves";
}

TEST_F(Editor, TickKeepsStatusWithoutAWindow) {
  ASSERT_TRUE(create());
  p->shared.idle = true;
  p->shared.inputPeak = 0.5;
  p->shared.meters[0] = 1.2;
  tick();
  EXPECT_NE(p->editor.statusText.find("idle (silent input)"), std::string::npos);
  EXPECT_NEAR(p->editor.gui->peakDb, -6.0206, 1e-3);
  EXPECT_DOUBLE_EQ(p->editor.gui->drive[0], 1.2);
  EXPECT_FALSE(p->editor.gui->processing);
  EXPECT_EQ(p->editor.gui->osShown, 0);
}

TEST_F(Editor, TeardownClosesTheDisplay) {
  ASSERT_TRUE(create());
  ASSERT_TRUE(setParent(hostWindow()));
  r318::closeEditor(*p);
  EXPECT_EQ(p->editor.gui, nullptr);
  EXPECT_EQ(p->editor.display, nullptr);
}

}  // namespace
