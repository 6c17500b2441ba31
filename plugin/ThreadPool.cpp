// The host's thread pool: a stereo block whose channels differ runs its two amplifiers as two tasks, side by
// side on the host's worker threads. Each task touches only its own channel's amplifier, latency ring and
// buffer, so the tasks share nothing but the job they read.
#include <exception>
#include <utility>

#include "amp/Rig.h"
#include "plugin/Denormals.h"
#include "plugin/Extensions.h"
#include "plugin/Plugin.h"

namespace r318 {

bool runChannelsOnHostPool(Plugin& p, float* const buf[2], int n) {
  const clap_host_thread_pool_t* pool = p.hostThreadPool;
  if (!pool || !pool->request_exec) return false;
  ChannelJob& job = p.audio.channelJob;
  job.buffer[0] = buf[0];
  job.buffer[1] = buf[1];
  job.frames = n;
  const bool ran = pool->request_exec(p.host, 2);
  job.buffer[0] = job.buffer[1] = nullptr;  // a task called outside the request finds nothing to run
  // Both slots are emptied, so that a second task's error does not surface in a later block.
  std::exception_ptr first = std::exchange(job.error[0], nullptr);
  std::exception_ptr second = std::exchange(job.error[1], nullptr);
  if (first) std::rethrow_exception(first);
  if (second) std::rethrow_exception(second);
  return ran;
}

namespace {

// [thread-safe] A pool thread runs with its own floating-point mode, hence the guard.
void pool_exec(const clap_plugin_t* plugin, uint32_t task) {
  Plugin& p = *Plugin::from(plugin);
  ChannelJob& job = p.audio.channelJob;
  if (task > 1 || !job.buffer[task]) return;
  DenormalGuard guard;
  try {
    p.audio.rig->runChannel(static_cast<int>(task), job.buffer[task], job.frames);
  } catch (...) {
    job.error[task] = std::current_exception();
  }
}

}  // namespace

const clap_plugin_thread_pool_t EXT_THREAD_POOL = {pool_exec};

}  // namespace r318
