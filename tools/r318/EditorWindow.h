#pragma once
// The plug-in's editor in a top-level X11 window of r318's own, titled with the plug-in's name: the host side
// of the CLAP GUI extension for `r318 play`. The window keeps the editor's aspect and size limits, passes its
// new size on when the user resizes it, and serves the editor's resize requests. Main thread only.
#include <string>

#include <clap/ext/gui.h>

#include "tools/host/r318host.h"
#include "tools/r318/CliError.h"

typedef struct _XDisplay Display;  // as Xlib declares it; Xlib's macros stay out of the includers

namespace r318cli {

class EditorWindow {
 public:
  // [main-thread] Shows the editor. Throws CliError with the reason when there is no X display or the
  // plug-in offers no X11 editor; the caller then plays on without one.
  EditorWindow(r318host::Instance& instance, r318host::Host& host, const std::string& title);
  // [main-thread] Destroys the editor, then the window.
  ~EditorWindow();
  EditorWindow(const EditorWindow&) = delete;
  EditorWindow& operator=(const EditorWindow&) = delete;

  // [main-thread] Handles the window's events and the editor's requests. False once the user closed the
  // window, or the editor told the host it is gone.
  bool pump();
  // The display connection's file descriptor, to wait on.
  int connection() const;

 private:
  void open(const std::string& title);
  void close();
  void setTitle(const std::string& title);
  void setSizeHints();
  void resized(uint32_t width, uint32_t height);

  r318host::Instance& instance_;
  r318host::Host& host_;
  const clap_plugin_gui_t* gui_ = nullptr;
  Display* dpy_ = nullptr;
  unsigned long window_ = 0;        // an X Window
  unsigned long deleteWindow_ = 0;  // the WM_DELETE_WINDOW atom
  uint32_t width_ = 0, height_ = 0;
  bool created_ = false;
  bool open_ = true;
};

}  // namespace r318cli
