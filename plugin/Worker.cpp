// Background rebuild of the amplifiers after a change of the oversampling factor, and the main-thread
// callback that starts it and frees what the audio thread has retired.
#include <memory>
#include <utility>

#include "amp/Amp.h"
#include "amp/Rig.h"
#include "plugin/Denormals.h"
#include "plugin/Extensions.h"
#include "plugin/Plugin.h"

namespace r318 {

AmpPair::~AmpPair() = default;

void deletePairs(AmpPair* node) {
  while (node) {
    AmpPair* next = node->next;
    delete node;
    node = next;
  }
}

namespace {

// [worker-thread] Builds, then publishes a pair: the new amplifier and a ready-made copy as prototype.
void rebuild(Plugin* p, double rate, int factor) {
  DenormalGuard guard;
  try {
    auto pair = std::make_unique<AmpPair>();
    pair->first = newAmp(rate, factor, &p->rebuild.rebuildAbort);
    if (!pair->first) {
      p->rebuild.workerBusy = false;  // aborted
      return;
    }
    pair->second = std::make_unique<Amp>(*pair->first);
    delete p->rebuild.pendingPair.exchange(pair.release());
    // A sleeping instance is called again to take it over, so the editor never waits for input to come.
    if (p->host && p->host->request_process) p->host->request_process(p->host);
  } catch (...) {
    p->rebuild.workerBusy = false;
  }
}

}  // namespace

// [main-thread]
void pl_main(const clap_plugin_t* plugin) {
  Plugin& p = *Plugin::from(plugin);
  p.shared.callbackRequested = false;
  deletePairs(p.rebuild.retiredPairs.exchange(nullptr));
  freeRetiredCabinets(p);
  std::lock_guard<std::mutex> lock(p.rebuild.workerMutex);
  if (!p.shared.active) return;
  const int factor = p.wantedOversampling();
  if (factor == p.shared.activeOversampling || p.rebuild.workerBusy) return;
  if (p.rebuild.worker.joinable()) p.rebuild.worker.join();
  p.rebuild.workerBusy = true;
  try {
    p.rebuild.worker = std::thread(rebuild, &p, p.sampleRate, factor);
  } catch (...) {
    p.rebuild.workerBusy = false;
  }
}

}  // namespace r318

namespace r318 {

namespace {

// [audio-thread] Lock-free push; the main thread pops the whole stack at once.
void retire(Plugin& p, AmpPair* node) {
  AmpPair* head = p.rebuild.retiredPairs.load();
  do {
    node->next = head;
  } while (!p.rebuild.retiredPairs.compare_exchange_weak(head, node));
}

void swapIn(Plugin& p) {
  AmpPair* node = p.audio.incomingPair;
  p.audio.rig->swapIn(node->first, node->second);
  p.audio.incomingPair = nullptr;
  retire(p, node);
  p.shared.activeOversampling.exchange(p.audio.rig->factor());
  p.shared.valuesChanged = true;
  p.rebuild.workerBusy = false;
  ask_main(p);
}

}  // namespace

void takeStandby(Plugin& p) {
  AmpPair* pair = p.audio.standbyPairs;
  if (!pair) return;
  p.audio.standbyPairs = nullptr;
  const int wanted = p.wantedOversampling();
  while (pair) {
    AmpPair* next = pair->next;
    if (pair->first->os == wanted && wanted != p.shared.activeOversampling) {
      // Nothing has been heard yet: no fade, and the first block's reset starts the new amplifier from rest.
      p.audio.rig->exchange(pair->first, pair->second);
      p.shared.activeOversampling.exchange(wanted);
      p.shared.resetRequested = true;
    }
    retire(p, pair);
    pair = next;
  }
  ask_main(p);  // frees them
}

void handOver(Plugin& p) {
  if (!p.audio.incomingPair) {
    if (p.audio.rig->switchPending()) return;  // a stepped change is being faded: take the pair afterwards
    AmpPair* pair = p.rebuild.pendingPair.exchange(nullptr);
    if (!pair) return;
    if (pair->first->os != p.wantedOversampling()) {
      // Built for a factor that is no longer wanted: retire it and let the main thread start over.
      retire(p, pair);
      p.rebuild.workerBusy = false;
      ask_main(p);
      return;
    }
    p.audio.incomingPair = pair;
    p.audio.rig->fadeOutForSwap();
  }
  // An idle instance is silent already: nothing to fade, and no fade would advance before input comes.
  if (p.audio.rig->fadedOut() || p.shared.resetRequested || p.audio.rig->idle()) swapIn(p);
}

}  // namespace r318
