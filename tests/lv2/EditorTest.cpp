// The editor as an LV2 host embeds it: instantiated from the bundle's binary into a window of the host's,
// driven by idle calls, its knob drags arriving as port writes inside ui:touch, the host's port values shown,
// and its size kept at the editor's aspect. Runs on a private X server.
// GoogleTest before Xlib, whose macros (None, Bool) would break its headers.
#include "tests/lv2/ClapReference.h"
#include "tests/lv2/Lv2Instance.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "tests/gui/XvfbServer.h"

using namespace r318lv2test;

namespace {

struct HostEvent {
  enum Kind { WRITE, GRAB, RELEASE } kind;
  uint32_t port;
  float value;
};

// What the host side of an embedded editor does: a parent window, the features, the idle calls, and a log of
// what the editor sends.
class EditorHost {
 public:
  EditorHost(Lv2Instance& dsp, bool instanceAccess) : dsp_(dsp) {
    dpy = XOpenDisplay(nullptr);
    parent = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1600, 900, 0, 0, 0);
    XMapWindow(dpy, parent);
    XSync(dpy, False);
    resizeFeature_ = {this, [](LV2UI_Feature_Handle h, int w, int ht) {
                        static_cast<EditorHost*>(h)->sizes.push_back({w, ht});
                        return 0;
                      }};
    touchFeature_ = {
        this, [](LV2UI_Feature_Handle h, uint32_t port, bool grabbed) {
          static_cast<EditorHost*>(h)->log.push_back({grabbed ? HostEvent::GRAB : HostEvent::RELEASE, port, 0});
        }};
    features_ = {{LV2_UI__parent, reinterpret_cast<void*>(parent)},
                 {LV2_UI__resize, &resizeFeature_},
                 {LV2_UI__touch, &touchFeature_},
                 {LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(dsp.get())}};
    std::vector<const LV2_Feature*> list;
    for (std::size_t i = 0; i < features_.size(); ++i)
      if (instanceAccess || std::string(features_[i].URI) != LV2_INSTANCE_ACCESS_URI) list.push_back(&features_[i]);
    list.push_back(nullptr);

    library_ = dlopen(bundledModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library_, "lv2ui_descriptor"));
    descriptor = entry ? entry(0) : nullptr;
    if (!descriptor) return;
    LV2UI_Widget widget = nullptr;
    ui = descriptor->instantiate(descriptor, pluginUri(0).c_str(), R318_LV2_DIR "/r318.lv2/", write, this, &widget,
                                 list.data());
    this->widget = reinterpret_cast<uintptr_t>(widget);
    idle = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
    resize = static_cast<const LV2UI_Resize*>(descriptor->extension_data(LV2_UI__resize));
  }
  ~EditorHost() {
    if (ui) descriptor->cleanup(ui);
    XDestroyWindow(dpy, parent);
    XCloseDisplay(dpy);
    if (library_) dlclose(library_);
  }

  // One turn of the host: a block of audio, then the editor's idle call, about 25 times a second.
  void turn(int times = 1) {
    for (int i = 0; i < times; ++i) {
      dsp_.run(256);
      if (ui) idle->idle(ui);
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  }

  Window editorWindow() const {
    Window root, up, *children = nullptr;
    unsigned n = 0;
    XQueryTree(dpy, widget, &root, &up, &children, &n);
    const Window first = n ? children[0] : 0;
    if (children) XFree(children);
    return first;
  }

  // A drag on a panel knob at x (panel units), `dy` window pixels up, through the server.
  void drag(double panelX, int dy) {
    const double s = 1240 / 1800.0;
    const int x = static_cast<int>(panelX * s), y = static_cast<int>(136 * s);
    send(ButtonPress, x, y, 1);
    turn();
    send(MotionNotify, x, y - dy, 0);
    turn();
    send(ButtonRelease, x, y - dy, 1);
    turn(3);
  }

  std::vector<HostEvent> log;
  std::vector<std::pair<int, int>> sizes;
  Display* dpy = nullptr;
  Window parent = 0;
  Window widget = 0;
  const LV2UI_Descriptor* descriptor = nullptr;
  LV2UI_Handle ui = nullptr;
  const LV2UI_Idle_Interface* idle = nullptr;
  const LV2UI_Resize* resize = nullptr;

 private:
  // The host's write function: logged, and into the plug-in's port, as a host does.
  static void write(LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    auto* self = static_cast<EditorHost*>(c);
    if (format != 0 || size != sizeof(float)) return;
    const float value = *static_cast<const float*>(buffer);
    self->log.push_back({HostEvent::WRITE, port, value});
    self->dsp_.controls[port] = value;
  }

  void send(int type, int x, int y, unsigned button) {
    XEvent e{};
    e.type = type;
    e.xbutton.display = dpy;
    e.xbutton.window = editorWindow();
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.button = button;
    e.xbutton.time = 1000;
    e.xbutton.same_screen = True;
    const long mask = type == MotionNotify  ? PointerMotionMask
                      : type == ButtonPress ? ButtonPressMask
                                            : ButtonReleaseMask;
    XSendEvent(dpy, e.xbutton.window, False, mask, &e);
    XSync(dpy, False);
  }

  Lv2Instance& dsp_;
  LV2UI_Resize resizeFeature_{};
  LV2UI_Touch touchFeature_{};
  std::vector<LV2_Feature> features_;
  void* library_ = nullptr;
};

// A knob value after a drag of `dy` pixels up from `start`, on the editor's 0.1 grid at the default width.
double dragged(double start, int dy) { return std::round(10 * (start + dy * 0.04 / (1240 / 1800.0))) / 10; }

// The host events of port `port`, in order.
std::vector<HostEvent> eventsOf(const std::vector<HostEvent>& log, uint32_t port) {
  std::vector<HostEvent> out;
  for (const HostEvent& e : log)
    if (e.port == port) out.push_back(e);
  return out;
}

// An editor of the mono plug-in, with instance access to the running instance or with a private one.
class Editor : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    REQUIRE_X_SERVER();
    dsp.activate();
    host = std::make_unique<EditorHost>(dsp, GetParam());
    ASSERT_NE(host->ui, nullptr);
  }
  Lv2Instance dsp{0};
  std::unique_ptr<EditorHost> host;
};

}  // namespace

TEST_P(Editor, KnobDragReachesTheHostInsideATouch) {
  ASSERT_NE(host->editorWindow(), 0u) << "the CLAP editor's window inside ours";
  host->turn(2);
  host->drag(432, 50);  // A: Bass
  const std::vector<HostEvent> bass = eventsOf(host->log, 3);
  ASSERT_EQ(bass.size(), 3u);
  EXPECT_EQ(bass[0].kind, HostEvent::GRAB);
  EXPECT_EQ(bass[1].kind, HostEvent::WRITE);
  EXPECT_FLOAT_EQ(bass[1].value, dragged(5, 50));
  EXPECT_EQ(bass[2].kind, HostEvent::RELEASE);
  EXPECT_EQ(host->log.size(), 3u) << "nothing else was sent";
}

TEST_P(Editor, HostPortValuesReachTheEditor) {
  // The host moves A: Bass to 2: into the running plug-in's port, and to the editor as a port event.
  dsp.controls[3] = 2.0f;
  const float two = 2.0f;
  host->descriptor->port_event(host->ui, 3, sizeof two, 0, &two);
  host->turn(2);
  host->drag(432, 50);
  const std::vector<HostEvent> bass = eventsOf(host->log, 3);
  ASSERT_EQ(bass.size(), 3u);
  EXPECT_FLOAT_EQ(bass[1].value, dragged(2, 50)) << "the drag starts where the host put the knob";
}

TEST_P(Editor, SizeFollowsTheHostAtTheEditorsAspect) {
  ASSERT_FALSE(host->sizes.empty());
  EXPECT_EQ(host->sizes[0], (std::pair{1240, 644})) << "told at instantiation";

  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(host->dpy, host->widget, &hints, &supplied));
  EXPECT_EQ(hints.min_aspect.x * 935, hints.min_aspect.y * 1800);
  EXPECT_EQ(hints.min_width, 700);
  EXPECT_EQ(hints.max_width, 2600);

  ASSERT_NE(host->resize, nullptr);
  host->resize->ui_resize(host->ui, 1000, 1000);
  host->turn(2);
  EXPECT_EQ(host->sizes.back(), (std::pair{1000, 519})) << "asks for the nearest size it can show";
  Window root;
  int x, y;
  unsigned w = 0, h = 0, border, depth;
  XGetGeometry(host->dpy, host->editorWindow(), &root, &x, &y, &w, &h, &border, &depth);
  EXPECT_EQ(w, 1000u);
  EXPECT_EQ(h, 519u);

  // The host resizing our window itself: the editor follows and asks for its aspect, once.
  XResizeWindow(host->dpy, host->widget, 1200, 600);
  XSync(host->dpy, False);
  const std::size_t asked = host->sizes.size();
  host->turn(3);
  ASSERT_EQ(host->sizes.size(), asked + 1);
  EXPECT_EQ(host->sizes.back(), (std::pair{1200, 623}));
}

TEST_P(Editor, OneEditorPerRunningInstance) {
  EditorHost second(dsp, GetParam());
  if (GetParam())
    EXPECT_EQ(second.ui, nullptr) << "the running instance has its editor already";
  else
    EXPECT_NE(second.ui, nullptr) << "a private instance of its own";
}

INSTANTIATE_TEST_SUITE_P(Instance, Editor, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Shared" : "Private"; });
