// Creation, lifecycle callbacks and extension lookup of one plug-in instance.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "amp/Amp.h"
#include "amp/Rig.h"
#include "plugin/Editor.h"
#include "plugin/Extensions.h"
#include "plugin/Plugin.h"
#include "plugin/SpareBuilder.h"

namespace r318 {

Plugin::Plugin(const clap_host_t* h) : host(h) {
  audio.rig = std::make_unique<Rig>();
  rebuild.spares = std::make_unique<SpareBuilder>();
  for (int i = 0; i < NUM_PARAMS; ++i) shared.values[i].store(PD[i].def);
  for (auto& m : shared.meters) m.store(0.0);
}

Plugin::~Plugin() = default;

namespace {

// A host may set its controls only with the first block (LV2 hosts that connect their ports after activation):
// amplifiers for the other oversampling factors stand by, so that such a block runs at the factor it asks for,
// as if activated with it. Built amplifiers are cached per rate, so this costs little after the first time.
void buildStandbyPairs(Plugin& p, int activeFactor) {
  for (int factor : {1, 2, 4}) {
    if (factor == activeFactor) continue;
    auto pair = std::make_unique<AmpPair>();
    pair->first = newAmp(p.sampleRate, factor, nullptr);
    if (!pair->first) continue;
    pair->second = std::make_unique<Amp>(*pair->first);
    pair->next = p.audio.standbyPairs;
    p.audio.standbyPairs = pair.release();
  }
}

// [main-thread]
bool pl_init(const clap_plugin_t* plugin) {
  Plugin* p = Plugin::from(plugin);
  if (p->host && p->host->get_extension)
    p->hostThreadPool =
        static_cast<const clap_host_thread_pool_t*>(p->host->get_extension(p->host, CLAP_EXT_THREAD_POOL));
  return true;
}

// [main-thread]
void pl_destroy(const clap_plugin_t* plugin) {
  Plugin* p = Plugin::from(plugin);
  p->joinWorker();
  closeEditor(*p);
  delete p;
}

// [main-thread & !active]
bool pl_activate(const clap_plugin_t* plugin, double rate, uint32_t, uint32_t maxFrames) {
  Plugin* p = Plugin::from(plugin);
  p->joinWorker();
  p->rebuild.spares->stop();
  p->audio.rig->release();
  p->shared.active = false;
  // A host that passes no usable rate gets a refusal instead of a circuit built for it.
  if (!std::isfinite(rate) || rate <= 0.0) return false;
  try {
    p->sampleRate = rate;
    const int factor = p->wantedOversampling();
    p->audio.rig->prepare(rate, newAmp(rate, factor, nullptr));
    installCabinet(*p);  // the response resampled to this rate
    p->rebuild.spares->start(rate, p->controls(), factor);
    p->audio.rig->useSpares(p->rebuild.spares.get());
    buildStandbyPairs(*p, factor);
    p->shared.activeOversampling = factor;
    p->shared.valuesChanged = true;
    p->shared.idle = false;
    p->shared.resetRequested = true;
    p->shared.lastProcessTime = 0;
    p->audio.nextSteadyTime = -1;
    for (auto& s : p->audio.scratch) s.assign(static_cast<std::size_t>(maxFrames) + 16, 0.0f);
  } catch (...) {
    p->rebuild.spares->stop();
    p->audio.rig->release();
    return false;
  }
  p->shared.active = true;
  return true;
}

// [main-thread & active]
void pl_deactivate(const clap_plugin_t* plugin) {
  Plugin* p = Plugin::from(plugin);
  p->shared.active = false;
  p->joinWorker();
  p->rebuild.spares->stop();
  p->audio.rig->release();
}

// [audio-thread & active]
bool pl_start(const clap_plugin_t* plugin) {
  Plugin::from(plugin)->shared.resetRequested = true;
  return true;
}

// [audio-thread & active]
void pl_stop(const clap_plugin_t*) {}

// [audio-thread & active]
void pl_reset(const clap_plugin_t* plugin) { Plugin::from(plugin)->shared.resetRequested = true; }

// [thread-safe]
const void* pl_ext(const clap_plugin_t*, const char* id) {
  if (!id) return nullptr;
  auto is = [id](const char* name) { return std::strcmp(id, name) == 0; };
  if (is(CLAP_EXT_GUI)) return &EXT_GUI;
  if (is(CLAP_EXT_TIMER_SUPPORT)) return &EXT_TIMER;
  if (is(CLAP_EXT_LATENCY)) return &EXT_LATENCY;
  if (is(CLAP_EXT_PARAMS)) return &EXT_PARAMS;
  if (is(CLAP_EXT_AUDIO_PORTS)) return &EXT_PORTS;
  if (is(CLAP_EXT_CONFIGURABLE_AUDIO_PORTS) || is(CLAP_EXT_CONFIGURABLE_AUDIO_PORTS_COMPAT)) return &EXT_CAP;
  if (is(CLAP_EXT_STATE)) return &EXT_STATE;
  if (is(CLAP_EXT_THREAD_POOL)) return &EXT_THREAD_POOL;
  if (is(CLAP_EXT_RENDER)) return &EXT_RENDER;
  if (is(CLAP_EXT_PRESET_LOAD) || is(CLAP_EXT_PRESET_LOAD_COMPAT)) return &EXT_PRESET_LOAD;
  if (is(R318_EXT_CABINET_RESPONSE)) return &EXT_CABINET;
  return nullptr;
}

}  // namespace

const clap_plugin_t* createPlugin(const clap_host_t* host) {
  Plugin* p = new (std::nothrow) Plugin(host);
  if (!p) return nullptr;
  p->clapPlugin = {&DESC,    p,       pl_init,  pl_destroy, pl_activate, pl_deactivate,
                   pl_start, pl_stop, pl_reset, pl_process, pl_ext,      pl_main};
  return &p->clapPlugin;
}

void Plugin::joinWorker() {
  std::lock_guard<std::mutex> lock(rebuild.workerMutex);
  rebuild.rebuildAbort = true;
  if (rebuild.worker.joinable()) rebuild.worker.join();
  rebuild.rebuildAbort = false;
  rebuild.workerBusy = false;
  delete rebuild.pendingPair.exchange(nullptr);
  deletePairs(rebuild.retiredPairs.exchange(nullptr));
  delete audio.incomingPair;
  audio.incomingPair = nullptr;
  deletePairs(audio.standbyPairs);
  audio.standbyPairs = nullptr;
  stopCabinetBuilder(*this);
}

void ask_main(Plugin& p) {
  if (!p.shared.callbackRequested.exchange(true) && p.host && p.host->request_callback)
    p.host->request_callback(p.host);
}

}  // namespace r318
