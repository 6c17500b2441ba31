#include "tools/host/Host.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/timer-support.h>

namespace r318host {

Host::Host(Options options) : options_(options) {
  host_.clap_version = CLAP_VERSION;
  host_.host_data = this;
  host_.name = "r318host";
  host_.vendor = "r318";
  host_.url = "";
  host_.version = "1";
  host_.get_extension = getExtension;
  host_.request_restart = [](const clap_host_t* h) { ++of(h).restartRequests; };
  host_.request_process = [](const clap_host_t* h) { ++of(h).processRequests; };
  host_.request_callback = [](const clap_host_t* h) {
    ++of(h).callbackRequests;
    of(h).callbackPending_ = true;
  };
}

const void* Host::getExtension(const clap_host_t* h, const char* id) {
  static const clap_host_params_t PARAMS = {
      [](const clap_host_t* host, clap_param_rescan_flags flags) {
        ++of(host).rescanRequests;
        of(host).rescanFlags |= flags;
      },
      [](const clap_host_t*, clap_id, clap_param_clear_flags) {},
      [](const clap_host_t* host) { ++of(host).flushRequests; },
  };
  static const clap_host_timer_support_t TIMERS = {registerTimer, unregisterTimer};
  static const clap_host_gui_t GUI = {
      [](const clap_host_t* host) {
        std::lock_guard<std::mutex> lock(of(host).guiMutex_);
        of(host).gui_.hintsChanged = true;
      },
      requestResize,
      [](const clap_host_t*) { return false; },  // the editor is always shown while it exists
      [](const clap_host_t*) { return false; },
      guiClosed,
  };
  if (!id) return nullptr;
  const Options& o = of(h).options_;
  if (o.offerParams && std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &PARAMS;
  if (o.offerTimer && std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &TIMERS;
  if (o.offerGui && std::strcmp(id, CLAP_EXT_GUI) == 0) return &GUI;
  return nullptr;
}

bool Host::registerTimer(const clap_host_t* h, uint32_t periodMs, clap_id* id) {
  Host& self = of(h);
  std::lock_guard<std::mutex> lock(self.timerMutex_);
  const clap_id newId = self.nextTimerId_++;
  self.timers_.push_back({newId, periodMs});
  if (id) *id = newId;
  return true;
}

bool Host::unregisterTimer(const clap_host_t* h, clap_id id) {
  Host& self = of(h);
  std::lock_guard<std::mutex> lock(self.timerMutex_);
  auto it = std::find_if(self.timers_.begin(), self.timers_.end(), [id](const Timer& t) { return t.id == id; });
  if (it == self.timers_.end()) return false;
  self.timers_.erase(it);
  ++self.unregistered_;
  return true;
}

bool Host::requestResize(const clap_host_t* h, uint32_t width, uint32_t height) {
  Host& self = of(h);
  std::lock_guard<std::mutex> lock(self.guiMutex_);
  self.gui_.resize = true;
  self.gui_.width = width;
  self.gui_.height = height;
  return true;
}

void Host::guiClosed(const clap_host_t* h, bool wasDestroyed) {
  Host& self = of(h);
  std::lock_guard<std::mutex> lock(self.guiMutex_);
  self.gui_.closed = true;
  self.gui_.destroyed = self.gui_.destroyed || wasDestroyed;
}

Host::GuiRequests Host::takeGuiRequests() {
  std::lock_guard<std::mutex> lock(guiMutex_);
  return std::exchange(gui_, GuiRequests{});
}

std::vector<Host::Timer> Host::timers() const {
  std::lock_guard<std::mutex> lock(timerMutex_);
  return timers_;
}

int Host::unregisteredTimers() const {
  std::lock_guard<std::mutex> lock(timerMutex_);
  return unregistered_;
}

}  // namespace r318host
