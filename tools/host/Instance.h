#pragma once
// One plug-in instance created through a module's factory, with typed access to its extensions and
// helpers for the calls a host makes: activation, process blocks, parameters, state, main-thread callbacks.
#include <string>

#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin.h>
#include <clap/process.h>

#include "tools/host/Buffers.h"
#include "tools/host/Events.h"
#include "tools/host/Host.h"
#include "tools/host/Module.h"
#include "tools/host/Streams.h"

namespace r318host {

// Arguments of one process call. Null buffers mean "no port"; the event lists default to an empty input
// list and a list that drops what is pushed. Set them to null on purpose to test host misuse.
struct Block {
  uint32_t frames = 0;
  AudioBuffer* input = nullptr;
  AudioBuffer* output = nullptr;
  const clap_input_events_t* events = emptyInputEvents();
  const clap_output_events_t* outEvents = discardingOutputEvents();
};

class Instance {
 public:
  // Creates the plug-in with `pluginId` (the first descriptor's id when null) and calls init.
  // Throws std::runtime_error when the factory refuses.
  Instance(const Module& module, Host& host, const char* pluginId = nullptr);
  // Adopts a plug-in created some other way (for example in-process from a factory), calls init.
  Instance(const clap_plugin_t* plugin, Host& host);
  ~Instance();  // deactivates if needed, then destroys
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  const clap_plugin_t* plugin() const { return plugin_; }
  Host& host() const { return host_; }
  const void* extension(const char* id) const { return plugin_->get_extension(plugin_, id); }

  // Extensions looked up once at creation (null when not offered).
  const clap_plugin_params_t* params = nullptr;
  const clap_plugin_audio_ports_t* ports = nullptr;
  const clap_plugin_latency_t* latency = nullptr;
  const clap_plugin_state_t* state = nullptr;

  // [main-thread]
  bool activate(double rate, uint32_t minFrames, uint32_t maxFrames);
  void deactivate();
  bool isActive() const { return active_; }

  // [audio-thread]
  bool startProcessing();
  void stopProcessing();
  clap_process_status process(const Block& block);
  // The steady_time of the next block, counted on from there by each block's frames; -1 plays a host
  // without a steady clock, and stays -1. Starts at 0.
  void setSteadyTime(int64_t time) { steadyTime_ = time; }
  int64_t steadyTime() const { return steadyTime_; }
  // One block over the whole length of `in` (which must match `out`), with empty event lists.
  clap_process_status process(AudioBuffer& in, AudioBuffer& out) { return process(Block{in.frames(), &in, &out}); }

  // [main-thread] Calls on_main_thread when the plug-in has requested it; returns whether it did.
  bool pumpMainThread();

  // Parameter helpers over the params extension.
  double value(clap_id id) const;
  std::string text(clap_id id, double value) const;
  bool parse(clap_id id, const std::string& text, double& out) const;
  // Sends one value event through a flush, as a host does outside processing.
  void setByFlush(clap_id id, double value);
  // Flushes with the given lists (either may be null).
  void flush(const clap_input_events_t* in, const clap_output_events_t* out);

  // State helpers: save into a string (false on a write error), load from one.
  bool save(std::string& out, std::size_t maxPerCall = NO_LIMIT);
  bool load(const std::string& data, std::size_t maxPerCall = NO_LIMIT);

 private:
  void initialise();

  Host& host_;
  const clap_plugin_t* plugin_ = nullptr;
  bool active_ = false;
  bool processing_ = false;
  int64_t steadyTime_ = 0;
};

}  // namespace r318host
