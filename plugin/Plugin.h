#pragma once
// The per-instance record of the plug-in. Every callback finds it through clap_plugin::plugin_data.
// It is split by owner, each part tagged with its thread as the CLAP headers tag theirs: the host face, the
// atomics that cross threads (SharedState), the processing's own (AudioSide), the rebuilding away from the
// audio thread (RebuildSide), the editor's edits on their way to the host (EditsToHost), and the editor's side.
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <clap/host.h>
#include <clap/plugin.h>
#include <clap/process.h>

#include "clapcompat/ClapCompat.h"
#include "plugin/CabinetSide.h"
#include "plugin/EditorSide.h"
#include "plugin/Params.h"
#include "plugin/PresetChoices.h"
#include "plugin/SpscRing.h"

namespace r318 {

class Amp;
class Rig;
class SpareBuilder;
struct Controls;
struct Core;
struct Setting;

}  // namespace r318

namespace r318 {

// Heap node owning two amplifiers: the unit of hand-over to and retirement from the audio thread.
struct AmpPair {
  std::unique_ptr<Amp> first;   // channel 0's amplifier
  std::unique_ptr<Amp> second;  // the settled copy it is reset from
  AmpPair* next = nullptr;      // link in RebuildSide::retiredPairs
  AmpPair() = default;
  AmpPair(const AmpPair&) = delete;
  AmpPair& operator=(const AmpPair&) = delete;
  ~AmpPair();
};

// One queued edit made in the editor, waiting to be sent to the host.
struct GuiEv {
  enum Kind : int { VALUE = 0, GESTURE_BEGIN = 1, GESTURE_END = 2 };
  int param = 0;
  double value = 0.0;
  int kind = VALUE;
};

// A stretch of a block whose two channels the host's thread pool runs, one task each: set by the audio thread
// before it asks the host, read by the tasks; what a task threw waits in its slot for the audio thread.
struct ChannelJob {
  float* buffer[2] = {nullptr, nullptr};
  int frames = 0;
  std::exception_ptr error[2];
};

constexpr int NUM_METERS = 6;  // the rig's stage meters

// What crosses threads: atomics alone, each written where its comment says. [any-thread]
struct SharedState {
  std::atomic<double> values[NUM_PARAMS];       // host events, the editor and state loads write them
  std::atomic<bool> valuesChanged{true};        // -> audio thread: take `values` over
  std::atomic<double> inputPeak{0.0};           // the automatic reference's settled peak; state id 999
  std::atomic<bool> peakResetRequested{false};  // editor -> audio thread
  std::atomic<int> inputChannels{2};            // configured while inactive
  std::atomic<int> outputChannels{2};
  std::atomic<bool> active{false};
  std::atomic<bool> resetRequested{true};      // any thread -> audio thread: start the rig from rest
  std::atomic<bool> offline{false};            // the host renders offline (clap.render): no gap resets
  std::atomic<bool> callbackRequested{false};  // one main-thread callback is asked for
  std::atomic<int> activeOversampling{1};      // audio thread -> others
  std::atomic<double> cpuLoad{0.0};            // audio thread -> editor
  std::atomic<double> meters[NUM_METERS];      // audio thread -> editor
  std::atomic<double> outputPeak{0.0};         // audio thread -> editor: the output meter's last reading
  std::atomic<bool> idle{false};               // the rig's, published by the audio thread
  std::atomic<int64_t> lastProcessTime{0};     // steady clock, ns; 0 = no block yet
};

// The processing's own. [audio-thread & active], [main-thread & !active]
struct AudioSide {
  std::unique_ptr<Rig> rig;
  std::vector<float> scratch[2];    // the block's two channels, sized at activation
  ChannelJob channelJob;            // the stretch the host's thread pool is running
  AmpPair* incomingPair = nullptr;  // rebuilt pair waiting for its fade-out
  AmpPair* standbyPairs = nullptr;  // the other factors' pairs, built at activation for the first block
  int64_t nextSteadyTime = -1;      // the host's steady_time due next, -1 when it gave none
};

// Rebuilding amplifiers away from the audio thread: the oversampling worker and the rig's spares.
struct RebuildSide {
  std::thread worker;                           // [main-thread] starts and joins it
  std::mutex workerMutex;                       // [main-thread] alone
  std::atomic<AmpPair*> pendingPair{nullptr};   // worker -> audio thread
  std::atomic<AmpPair*> retiredPairs{nullptr};  // audio -> main thread, popped only as a whole
  std::atomic<bool> workerBusy{false};
  std::atomic<bool> rebuildAbort{false};  // main thread -> worker: give up the rebuild under way
  std::unique_ptr<SpareBuilder> spares;   // its own thread; [main-thread] starts and stops it
};

// Edits made in the editor on their way to the host: [main-thread] pushes, the audio thread pops (the main
// thread, while inactive).
struct EditsToHost {
  SpscRing<GuiEv, 1024> ring;
  int gesture = -1;  // [main-thread] the parameter in an open gesture, -1 when none
};

struct Plugin {
  // --- host face [main-thread] set at creation, init and activation; read by every thread meanwhile
  clap_plugin_t clapPlugin{};
  const clap_host_t* host = nullptr;
  const clap_host_thread_pool_t* hostThreadPool = nullptr;  // looked up at init; null when the host has none
  double sampleRate = 48000.0;

  SharedState shared;
  AudioSide audio;
  RebuildSide rebuild;
  CabinetSide cabinet;
  EditsToHost edits;
  // --- editor [main-thread]: used by the editor glue alone, which reaches the rest through the entry points below
  EditorSide editor;
  // --- the preset loaded last and the values it set [main-thread]: the editor's preset row shows it
  LoadedPreset loadedPreset;

  explicit Plugin(const clap_host_t* host);
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  static Plugin* from(const clap_plugin_t* p) { return static_cast<Plugin*>(p->plugin_data); }

  double value(int id) const { return shared.values[id].load(); }
  int wantedOversampling() const { return desiredOversampling(value(P_OVERSAMPLING)); }

  // [main-thread] Stops any rebuild and discards pending, incoming and retired pairs and any fade, and the
  // cabinets on their way.
  void joinWorker();

  // The parameter values as the panel's controls, and the circuit's setting for them (ParamMapping.cpp).
  Controls controls() const;
  Setting target() const;

  // Editor entry points. [main-thread]
  double readValue(int id) const;
  void setValue(int id, double v);
  void gesture(int id, bool begin);
  void resetPeak();
};

// Deletes a chain of pairs linked through `next`, with all their amplifiers. [main-thread]
void deletePairs(AmpPair* head);

// Host-facing callbacks shared between the shell's sources.
void pl_main(const clap_plugin_t* plugin);  // [main-thread] also called by the editor after an oversampling edit
// [any-thread] Requests one main-thread callback; at most one request is outstanding.
void ask_main(Plugin& p);
// Host parameter events into `values`. [audio-thread, or main-thread when inactive]
void apply_events(Plugin& p, const clap_input_events_t* in);
// Queued editor edits out to the host; dropped when `out` is null. [audio-thread, or main-thread when inactive]
void emit_gui(Plugin& p, const clap_output_events_t* out);
// Tells the host that values changed without events of its own (a state was loaded). [main-thread]
void announceValues(const Plugin& p);
// Loads the preset a discovery provider names (location kind, location, load key): the held parameters change,
// the host is asked to rescan their values. False, with the reason in `error`, when it cannot. [main-thread]
bool loadPreset(Plugin& p, uint32_t kind, const char* location, const char* key, std::string& error);
// The preset-load extension's load: loadPreset, then the host's preset-load callbacks hear how it went (loaded,
// or on_error with the reason). The editor loads through it too. [main-thread]
bool loadPresetAndTell(Plugin& p, uint32_t kind, const char* location, const char* key);
// Takes over a rebuilt amplifier pair: fade out, swap, fade in. [audio-thread & active]
void handOver(Plugin& p);
// At the first block, takes the standby pair of the wanted factor at once and retires the others.
// [audio-thread & active]
void takeStandby(Plugin& p);
// Both channels' stretch as two tasks on the host's thread pool; false when there is none or it refused, and
// nothing ran. Rethrows what a task threw. [audio-thread & active]
bool runChannelsOnHostPool(Plugin& p, float* const buf[2], int n);
// Zeros every channel of every output buffer, 32-bit when present, else 64-bit, and marks them constant.
void zeroOut(const clap_process_t* process);

}  // namespace r318
