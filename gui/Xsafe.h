#pragma once
// Keeps X protocol errors of the editor's own display connections away from the host. Editors register their
// displays; while any editor code runs (a Guard is open on the thread) an error handler is installed that
// swallows errors of registered displays and forwards all others to the handler that was there before.
#include <mutex>
#include <set>

typedef struct _XDisplay Display;

namespace xsafe {

struct Reg {
    std::mutex mutex;
    std::set<Display*> displays;
};

// The one registry of the process, created on first use.
Reg& reg();

void add(Display* dpy);
void remove(Display* dpy);

class Guard {
  public:
    Guard();
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

}  // namespace xsafe
