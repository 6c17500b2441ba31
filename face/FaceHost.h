#pragma once
// The clap_host a face hands to the plug-in. Every service the plug-in may ask for is forwarded to the
// face through HostServices; a face overrides what it can serve and inherits a polite refusal for the rest.
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>

namespace r318face {

class HostServices {
 public:
  virtual ~HostServices() = default;

  // [thread-safe] The plug-in wants on_main_thread soon.
  virtual void requestCallback() {}
  // [thread-safe] The plug-in wants to be deactivated and activated again.
  virtual void requestRestart() {}
  // [thread-safe] The plug-in wants process calls although it may be asleep.
  virtual void requestProcess() {}
  // [thread-safe & !audio-thread] Editor edits wait in the plug-in: it wants a process call or a flush.
  virtual void requestFlush() {}
  // [main-thread]
  virtual void rescanParams(clap_param_rescan_flags) {}
  virtual void clearParam(clap_id, clap_param_clear_flags) {}
  virtual void latencyChanged() {}
  // [main-thread] A timer of `periodMs` whose id is written to `id`; false when the face has none to give.
  virtual bool registerTimer(uint32_t periodMs, clap_id* id) {
    (void)periodMs;
    (void)id;
    return false;
  }
  virtual bool unregisterTimer(clap_id) { return false; }
};

class FaceHost {
 public:
  // `name` is how the face introduces itself to the plug-in ("r318 VST3 face"); it must outlive the host.
  FaceHost(HostServices& services, const char* name);
  FaceHost(const FaceHost&) = delete;
  FaceHost& operator=(const FaceHost&) = delete;

  const clap_host_t* clap() const { return &host_; }

 private:
  static HostServices& of(const clap_host_t* h) { return static_cast<FaceHost*>(h->host_data)->services_; }
  static const void* getExtension(const clap_host_t* h, const char* id);

  HostServices& services_;
  clap_host_t host_{};
};

}  // namespace r318face
