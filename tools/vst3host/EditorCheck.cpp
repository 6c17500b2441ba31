#include "EditorCheck.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

namespace vst3host {

namespace {

// JUCE installs an X error handler only inside a JUCEApplication; without one, Xlib's default handler
// ends the process on the first harmless error (a BadAtom while the window is set up under a bare Xvfb).
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// Share of the pixels of `window` that are not black, read back from the X server.
double inked(::Window window, int width, int height) {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return 0.0;
  double share = 0.0;
  if (XImage* image = XGetImage(dpy, window, 0, 0, width, height, AllPlanes, ZPixmap)) {
    long lit = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) lit += (XGetPixel(image, x, y) & 0xffffff) != 0;
    share = static_cast<double>(lit) / (static_cast<double>(width) * height);
    XDestroyImage(image);
  }
  XCloseDisplay(dpy);
  return share;
}

void report(const char* what, juce::Component& editor) {
  auto* peer = editor.getPeer();
  const auto window = peer ? reinterpret_cast<::Window>(peer->getNativeHandle()) : 0;
  std::printf("%s %d %d %.3f\n", what, editor.getWidth(), editor.getHeight(),
              window ? inked(window, editor.getWidth(), editor.getHeight()) : 0.0);
  std::fflush(stdout);
}

}  // namespace

int checkEditor(HostedPlugin& plugin, int resizeWidth, int resizeHeight) {
  XSetErrorHandler(ignoreXError);
  std::unique_ptr<juce::AudioProcessorEditor> editor(plugin.instance().createEditorIfNeeded());
  if (!editor) {
    std::printf("no editor\n");
    return 1;
  }
  editor->setVisible(true);
  editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
  auto* loop = juce::MessageManager::getInstance();
  loop->runDispatchLoopUntil(600);
  report("opened", *editor);

  editor->setSize(resizeWidth, resizeHeight);
  loop->runDispatchLoopUntil(400);
  report("resized", *editor);

  editor.reset();
  loop->runDispatchLoopUntil(200);
  std::printf("closed\n");
  return 0;
}

}  // namespace vst3host
