#pragma once
// The host side of CLAP: a clap_host_t whose services record what the plug-in asked for.
// Offers "clap.params" (request_flush, rescan, clear), "clap.timer-support" and "clap.gui" (the editor's
// requests to the host); each can be withheld. "clap.preset-load" counts what the plug-in reports. A host that serves
// the requests takes them from here. On request it also lends worker threads through "clap.thread-pool" (or offers the
// extension and refuses every request).
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <clap/host.h>
#include <clap/id.h>
#include <clap/plugin.h>

#include "tools/host/WorkerPool.h"

namespace r318host {

class Host {
 public:
  struct Options {
    bool offerParams = true;
    bool offerTimer = true;
    bool offerGui = true;
    enum class Pool { none, workers, refusing };
    Pool threadPool = Pool::none;
  };
  // The editor's latest requests; each is taken once by the host's main loop.
  struct GuiRequests {
    bool resize = false;
    uint32_t width = 0, height = 0;
    bool hintsChanged = false;
    bool closed = false;
    bool destroyed = false;  // closed with was_destroyed: the host must call the GUI's destroy
  };
  struct Timer {
    clap_id id;
    uint32_t periodMs;
  };

  explicit Host(Options options);
  Host() : Host(Options{}) {}
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  const clap_host_t* clap() const { return &host_; }

  // The plug-in whose process call is running, or null: the thread pool serves only that call. [audio-thread]
  void processing(const clap_plugin_t* plugin) { processing_ = plugin; }

  // True once for every run of requests since the last call: the plug-in wants on_main_thread.
  bool takeCallbackRequest() { return callbackPending_.exchange(false); }

  // Counters of the services called so far (any thread).
  std::atomic<int> callbackRequests{0};
  std::atomic<int> flushRequests{0};
  std::atomic<int> restartRequests{0};
  std::atomic<int> processRequests{0};
  std::atomic<int> rescanRequests{0};
  std::atomic<int> presetsLoaded{0};     // "clap.preset-load": loaded() calls
  std::atomic<int> presetLoadErrors{0};  // and on_error() calls
  std::atomic<uint32_t> rescanFlags{0};  // every flag any rescan asked for
  std::atomic<int> poolRequests{0};      // thread-pool requests, served or refused
  std::atomic<int> poolTasks{0};         // tasks run on the thread pool

  // Timers currently registered, and how many were unregistered.
  std::vector<Timer> timers() const;
  int unregisteredTimers() const;

  // The editor's requests since the last call (any thread).
  GuiRequests takeGuiRequests();

 private:
  static Host& of(const clap_host_t* h) { return *static_cast<Host*>(h->host_data); }
  static const void* getExtension(const clap_host_t* h, const char* id);
  static bool registerTimer(const clap_host_t* h, uint32_t periodMs, clap_id* id);
  static bool unregisterTimer(const clap_host_t* h, clap_id id);
  static bool requestResize(const clap_host_t* h, uint32_t width, uint32_t height);
  static void guiClosed(const clap_host_t* h, bool wasDestroyed);
  static bool requestExec(const clap_host_t* h, uint32_t tasks);

  Options options_;
  clap_host_t host_{};
  std::atomic<bool> callbackPending_{false};
  mutable std::mutex timerMutex_;
  std::vector<Timer> timers_;
  int unregistered_ = 0;
  clap_id nextTimerId_ = 1;
  std::mutex guiMutex_;
  GuiRequests gui_;
  const clap_plugin_t* processing_ = nullptr;
  std::unique_ptr<WorkerPool> pool_;
};

}  // namespace r318host
