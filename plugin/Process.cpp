// The process callback: one host block in, one out.
#include <chrono>

#include "plugin/AmpLink.h"
#include "plugin/Denormals.h"
#include "plugin/Extensions.h"

namespace r318 {

namespace {

int64_t steadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void processBlock(Plugin& p, const clap_process_t* process) {
  apply_events(p, process->in_events);
  emit_gui(p, process->out_events);
  if (!p.amp[0] || process->audio_inputs_count == 0 || process->audio_outputs_count == 0) {
    zeroOut(process);
    return;
  }
  if (process->frames_count == 0) return;
  zeroOut(process);
}

}  // namespace

void zeroOut(const clap_process_t* process) {
  for (uint32_t b = 0; b < process->audio_outputs_count; ++b) {
    const clap_audio_buffer_t& out = process->audio_outputs[b];
    for (uint32_t c = 0; c < out.channel_count; ++c) {
      if (out.data32) {
        if (out.data32[c]) std::fill_n(out.data32[c], process->frames_count, 0.0f);
      } else if (out.data64 && out.data64[c]) {
        std::fill_n(out.data64[c], process->frames_count, 0.0);
      }
    }
  }
}

// [audio-thread & active]
clap_process_status pl_process(const clap_plugin_t* plugin, const clap_process_t* process) {
  Plugin& p = *Plugin::from(plugin);
  if (!process) return CLAP_PROCESS_CONTINUE;
  DenormalGuard guard;
  try {
    processBlock(p, process);
  } catch (...) {
    zeroOut(process);
  }
  p.lastProcessTime = steadyNanos();
  return CLAP_PROCESS_CONTINUE;
}

}  // namespace r318
