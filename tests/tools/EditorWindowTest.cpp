// The host side of the editor in `r318 play`: the plug-in's editor in a top-level window of r318's own, on a
// private X server. The window follows a user's resizing at the editor's aspect, and serves the editor's
// own resize requests.
#include <gtest/gtest.h>

#include <clap/ext/gui.h>

#include <chrono>
#include <memory>
#include <thread>

#include "tools/r318/EditorWindow.h"
#include "tools/r318/PluginSession.h"
// Xlib's macros after everything else.
#include <X11/Xlib.h>

#include "tests/gui/XvfbServer.h"

namespace {

using r318cli::EditorWindow;

class EditorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_X_SERVER();
    dpy_ = XOpenDisplay(nullptr);
    ASSERT_NE(dpy_, nullptr);
    session_ = std::make_unique<r318cli::PluginSession>(R318_CLAP);
    window_ = std::make_unique<EditorWindow>(session_->instance(), session_->host(), "Amp");
    top_ = topLevel();
    ASSERT_NE(top_, 0u);
  }
  void TearDown() override {
    window_.reset();
    session_.reset();
    if (dpy_) XCloseDisplay(dpy_);
  }

  // The only top-level window there is: the one under test.
  Window topLevel() {
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count; ++i) {
      char* name = nullptr;
      if (XFetchName(dpy_, children[i], &name) && name && std::string(name) == "Amp") found = children[i];
      if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
  }

  // Pumps until the window and the editor are w wide and the window h high, or a few seconds passed (a loaded
  // machine delivers the server's events late); their sizes then.
  struct Sizes {
    int window[2];
    uint32_t editor[2];
  };
  Sizes settle(int w, int h) {
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    Sizes s{};
    do {
      XSync(dpy_, False);
      window_->pump();
      s = sizes();
      if (s.window[0] == w && s.window[1] == h && s.editor[0] == uint32_t(w)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < deadline);
    return s;
  }
  Sizes sizes() {
    XWindowAttributes a{};
    XGetWindowAttributes(dpy_, top_, &a);
    Sizes s{{a.width, a.height}, {0, 0}};
    auto* gui = static_cast<const clap_plugin_gui_t*>(session_->instance().extension(CLAP_EXT_GUI));
    gui->get_size(session_->instance().plugin(), &s.editor[0], &s.editor[1]);
    return s;
  }

  Display* dpy_ = nullptr;
  std::unique_ptr<r318cli::PluginSession> session_;
  std::unique_ptr<EditorWindow> window_;
  Window top_ = 0;
};

TEST_F(EditorWindowTest, FollowsTheUserAndTheEditorAtTheEditorsAspect) {
  Sizes s = settle(1240, 644);
  EXPECT_EQ(s.window[0], 1240);
  EXPECT_EQ(s.window[1], 644);

  XResizeWindow(dpy_, top_, 1000, 700);  // as a window manager without aspect hints would
  s = settle(1000, 519);
  EXPECT_EQ(s.editor[0], 1000u);
  EXPECT_EQ(s.editor[1], 519u);
  EXPECT_EQ(s.window[0], 1000);
  EXPECT_EQ(s.window[1], 519) << "the window takes the editor's aspect back";

  auto* host = static_cast<const clap_host_gui_t*>(
      session_->host().clap()->get_extension(session_->host().clap(), CLAP_EXT_GUI));
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(host->request_resize(session_->host().clap(), 1800, 935));
  s = settle(1800, 935);
  EXPECT_EQ(s.window[0], 1800);
  EXPECT_EQ(s.window[1], 935);
  EXPECT_EQ(s.editor[0], 1800u);

  host->closed(session_->host().clap(), false);
  EXPECT_FALSE(window_->pump()) << "an editor that closed itself ends the window";
}

}  // namespace
