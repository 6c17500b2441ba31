#pragma once
// The X11 window the LV2 editor gives its host as its widget: a child of the host's parent window (a
// top-level window when the host names none) in which the CLAP editor makes its own. The host sizes it and
// the editor inside follows. It has a display connection of its own, registered with the X error guard, so X errors on
// it (a parent the host has already destroyed) never reach the host.
typedef struct _XDisplay Display;

namespace r318lv2 {

struct SizeHints {
  int minWidth, minHeight, maxWidth, maxHeight;
  int aspectWidth, aspectHeight;  // 0 when the aspect is free
};

class EmbedWindow {
 public:
  EmbedWindow() = default;
  ~EmbedWindow();
  EmbedWindow(const EmbedWindow&) = delete;
  EmbedWindow& operator=(const EmbedWindow&) = delete;

  // [ui-thread] Creates and maps the window; false when there is no X display.
  bool open(unsigned long parent, int width, int height, const SizeHints& hints);
  unsigned long id() const { return window_; }

  struct Changes {
    bool resized = false;
    int width = 0, height = 0;
    bool gone = false;  // destroyed, with its parent, by the host
  };
  // [ui-thread] What happened to the window since the last call.
  Changes pump();
  // [ui-thread]
  void resize(int width, int height);

 private:
  Display* dpy_ = nullptr;
  unsigned long window_ = 0;
  int width_ = 0, height_ = 0;
};

}  // namespace r318lv2
