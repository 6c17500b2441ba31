#include "tools/host/Host.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/timer-support.h>

#include "clapcompat/ClapCompat.h"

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
  if (options_.threadPool == Options::Pool::workers) {
    // The calling thread takes tasks too: one worker fewer than the machine has cores, at least one.
    const unsigned cores = std::thread::hardware_concurrency();
    pool_ = std::make_unique<WorkerPool>(static_cast<int>(std::clamp(cores, 2u, 4u) - 1));
  }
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
  static const clap_host_thread_pool_t POOL = {requestExec};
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
  static const clap_host_preset_load_t PRESET_LOAD = {
      [](const clap_host_t* host, uint32_t, const char*, const char*, int32_t, const char*) {
        ++of(host).presetLoadErrors;
      },
      [](const clap_host_t* host, uint32_t, const char*, const char*) { ++of(host).presetsLoaded; },
  };
  if (!id) return nullptr;
  if (std::strcmp(id, CLAP_EXT_PRESET_LOAD) == 0) return &PRESET_LOAD;
  const Options& o = of(h).options_;
  if (o.offerParams && std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &PARAMS;
  if (o.offerTimer && std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &TIMERS;
  if (o.offerGui && std::strcmp(id, CLAP_EXT_GUI) == 0) return &GUI;
  if (o.threadPool != Options::Pool::none && std::strcmp(id, CLAP_EXT_THREAD_POOL) == 0) return &POOL;
  return nullptr;
}

// Serves only the plug-in whose process call is running, as the extension asks.
bool Host::requestExec(const clap_host_t* h, uint32_t tasks) {
  Host& self = of(h);
  ++self.poolRequests;
  const clap_plugin_t* plugin = self.processing_;
  if (!self.pool_ || !plugin) return false;
  auto* pool = static_cast<const clap_plugin_thread_pool_t*>(plugin->get_extension(plugin, CLAP_EXT_THREAD_POOL));
  if (!pool || !pool->exec) return false;
  struct Batch {
    const clap_plugin_t* plugin;
    const clap_plugin_thread_pool_t* pool;
    std::atomic<int>* ran;
  } batch{plugin, pool, &self.poolTasks};
  self.pool_->run(
      tasks,
      [](void* context, uint32_t k) {
        auto* b = static_cast<Batch*>(context);
        b->pool->exec(b->plugin, k);
        ++*b->ran;
      },
      &batch);
  return true;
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
