// X errors of registered displays are swallowed while editor code runs; all others reach the previous handler.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "gui/Xsafe.h"
#include "tests/gui/XvfbServer.h"

namespace {

int errorsSeen = 0;
int countingHandler(Display*, XErrorEvent*) {
  ++errorsSeen;
  return 0;
}
int otherHandler(Display*, XErrorEvent*) { return 0; }

// A request on a window that does not exist: BadWindow, delivered at the next sync.
void provokeError(Display* dpy) {
  XMapWindow(dpy, 0x3fffff1);
  XSync(dpy, False);
}

class Xsafe : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_X_SERVER();
    ours = XOpenDisplay(nullptr);
    theirs = XOpenDisplay(nullptr);
    ASSERT_TRUE(ours && theirs);
    r318gui::guardDisplay(ours);
    XSetErrorHandler(countingHandler);
    errorsSeen = 0;
  }
  void TearDown() override {
    if (ours) r318gui::unguardDisplay(ours), XCloseDisplay(ours);
    if (theirs) XCloseDisplay(theirs);
  }
  Display* ours = nullptr;
  Display* theirs = nullptr;
};

TEST_F(Xsafe, SwallowsOwnErrorsAndForwardsOthersOnlyWhileGuarded) {
  {
    r318gui::XErrorGuard guard;
    provokeError(ours);
    EXPECT_EQ(errorsSeen, 0);
    provokeError(theirs);
    EXPECT_EQ(errorsSeen, 1);
    // An error still in flight when the scope closes is caught by its final sync.
    XMapWindow(ours, 0x3fffff1);
  }
  EXPECT_EQ(errorsSeen, 1);
  provokeError(ours);
  EXPECT_EQ(errorsSeen, 2) << "outside a scope the previous handler is back";
}

TEST_F(Xsafe, NestedScopesAndForeignHandlersSurvive) {
  {
    r318gui::XErrorGuard outer;
    { r318gui::XErrorGuard inner; }
    provokeError(ours);
    EXPECT_EQ(errorsSeen, 0) << "closing the inner scope keeps the handler";
  }
  EXPECT_EQ(XSetErrorHandler(countingHandler), countingHandler);
  {
    r318gui::XErrorGuard guard;
    XSetErrorHandler(otherHandler);  // someone else takes over during the scope
  }
  EXPECT_EQ(XSetErrorHandler(countingHandler), otherHandler);
}

TEST_F(Xsafe, UnregisteredDisplayIsNoLongerShielded) {
  r318gui::unguardDisplay(ours);
  {
    r318gui::XErrorGuard guard;
    provokeError(ours);
  }
  EXPECT_EQ(errorsSeen, 1);
}

}  // namespace
