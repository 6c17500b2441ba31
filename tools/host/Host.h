#pragma once
// The host side of CLAP: a clap_host_t whose services record what the plug-in asked for.
// Offers "clap.params" (request_flush, rescan, clear) and "clap.timer-support"; each can be withheld.
#include <atomic>
#include <mutex>
#include <vector>

#include <clap/host.h>
#include <clap/id.h>

namespace r318host {

class Host {
 public:
  struct Options {
    bool offerParams = true;
    bool offerTimer = true;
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

  // True once for every run of requests since the last call: the plug-in wants on_main_thread.
  bool takeCallbackRequest() { return callbackPending_.exchange(false); }

  // Counters of the services called so far (any thread).
  std::atomic<int> callbackRequests{0};
  std::atomic<int> flushRequests{0};
  std::atomic<int> restartRequests{0};
  std::atomic<int> processRequests{0};
  std::atomic<int> rescanRequests{0};
  std::atomic<uint32_t> rescanFlags{0};  // every flag any rescan asked for

  // Timers currently registered, and how many were unregistered.
  std::vector<Timer> timers() const;
  int unregisteredTimers() const;

 private:
  static Host& of(const clap_host_t* h) { return *static_cast<Host*>(h->host_data); }
  static const void* getExtension(const clap_host_t* h, const char* id);
  static bool registerTimer(const clap_host_t* h, uint32_t periodMs, clap_id* id);
  static bool unregisterTimer(const clap_host_t* h, clap_id id);

  Options options_;
  clap_host_t host_{};
  std::atomic<bool> callbackPending_{false};
  mutable std::mutex timerMutex_;
  std::vector<Timer> timers_;
  int unregistered_ = 0;
  clap_id nextTimerId_ = 1;
};

}  // namespace r318host
