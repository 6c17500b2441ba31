// Background rebuild of the amplifiers after a change of the oversampling factor, and the main-thread
// callback that starts it and frees what the audio thread has retired.
#include <memory>

#include "plugin/AmpLink.h"
#include "plugin/Denormals.h"
#include "plugin/Extensions.h"

namespace r318 {

namespace {

// [worker-thread] Builds, then publishes a pair: the new amplifier and a ready-made copy as prototype.
void rebuild(Plugin* p, double rate, int factor) {
  DenormalGuard guard;
  try {
    auto pair = std::make_unique<AmpPair>();
    pair->first = buildAmp(rate, factor, &p->rebuildAbort);
    if (!pair->first) {
      p->workerBusy = false;  // aborted
      return;
    }
    pair->second = copyOf(*pair->first);
    delete p->pendingPair.exchange(pair.release());
  } catch (...) {
    p->workerBusy = false;
  }
}

}  // namespace

// [main-thread]
void pl_main(const clap_plugin_t* plugin) {
  Plugin& p = *Plugin::from(plugin);
  p.callbackRequested = false;
  deletePairs(p.retiredPairs.exchange(nullptr));
  std::lock_guard<std::mutex> lock(p.workerMutex);
  if (!p.active) return;
  const int factor = p.wantedOversampling();
  if (factor == p.activeOversampling || p.workerBusy) return;
  if (p.worker.joinable()) p.worker.join();
  p.workerBusy = true;
  try {
    p.worker = std::thread(rebuild, &p, p.sampleRate, factor);
  } catch (...) {
    p.workerBusy = false;
  }
}

}  // namespace r318
