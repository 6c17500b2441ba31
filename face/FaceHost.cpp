#include "face/FaceHost.h"

#include <cstring>

namespace r318face {

FaceHost::FaceHost(HostServices& services, const char* name) : services_(services) {
  host_.clap_version = CLAP_VERSION;
  host_.host_data = this;
  host_.name = name;
  host_.vendor = "Wrenfield";
  host_.url = "";
  host_.version = "1";
  host_.get_extension = getExtension;
  host_.request_restart = [](const clap_host_t* h) { of(h).requestRestart(); };
  host_.request_process = [](const clap_host_t* h) { of(h).requestProcess(); };
  host_.request_callback = [](const clap_host_t* h) { of(h).requestCallback(); };
}

const void* FaceHost::getExtension(const clap_host_t*, const char* id) {
  static const clap_host_params_t PARAMS = {
      [](const clap_host_t* h, clap_param_rescan_flags flags) { of(h).rescanParams(flags); },
      [](const clap_host_t* h, clap_id param, clap_param_clear_flags flags) { of(h).clearParam(param, flags); },
      [](const clap_host_t* h) { of(h).requestFlush(); },
  };
  static const clap_host_timer_support_t TIMERS = {
      [](const clap_host_t* h, uint32_t periodMs, clap_id* id) { return of(h).registerTimer(periodMs, id); },
      [](const clap_host_t* h, clap_id id) { return of(h).unregisterTimer(id); },
  };
  static const clap_host_latency_t LATENCY = {[](const clap_host_t* h) { of(h).latencyChanged(); }};
  if (!id) return nullptr;
  if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &PARAMS;
  if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &TIMERS;
  if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &LATENCY;
  return nullptr;
}

}  // namespace r318face
