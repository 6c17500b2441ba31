#pragma once
// Keeps X protocol errors of the editor's own display connections away from the host. Editors register their
// displays; while any editor code runs (a XErrorGuard is open on the thread) an error handler is installed that
// swallows errors of registered displays and forwards all others to the handler that was there before.
#include <mutex>
#include <set>

typedef struct _XDisplay Display;

namespace r318gui {

struct XErrorRegistry {
  std::mutex mutex;
  std::set<Display*> displays;
};

// The one registry of the process, created on first use.
XErrorRegistry& xErrorRegistry();

void guardDisplay(Display* dpy);
void unguardDisplay(Display* dpy);

class XErrorGuard {
 public:
  XErrorGuard();
  ~XErrorGuard();
  XErrorGuard(const XErrorGuard&) = delete;
  XErrorGuard& operator=(const XErrorGuard&) = delete;
};

}  // namespace r318gui
