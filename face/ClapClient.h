#pragma once
// One plug-in instance as a face holds it: created through a module's clap_entry, with the extension tables
// the faces use and the lifecycle state CLAP asks a host to keep (active, processing). Every call checks for
// a missing table, so a face may use what the plug-in offers and get a plain refusal for the rest.
#include <atomic>
#include <cstdint>
#include <memory>

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin.h>

#include "clapcompat/ClapCompat.h"

namespace r318face {

class FaceHost;

class ClapClient {
 public:
  // [main-thread] Creates plug-in `pluginId` (the factory's first when null) of an initialised entry and
  // calls its init; null when the entry, its factory or the plug-in refuses.
  static std::unique_ptr<ClapClient> create(const clap_plugin_entry_t& entry, const FaceHost& host,
                                            const char* pluginId = nullptr);
  ~ClapClient();  // stops, deactivates and destroys the plug-in
  ClapClient(const ClapClient&) = delete;
  ClapClient& operator=(const ClapClient&) = delete;

  const clap_plugin_t* plugin() const { return plugin_; }
  const clap_plugin_descriptor_t& descriptor() const { return *plugin_->desc; }

  // Extension tables, null when not offered.
  const clap_plugin_params_t* const params;
  const clap_plugin_state_t* const state;
  const clap_plugin_gui_t* const gui;
  const clap_plugin_timer_support_t* const timerSupport;
  const clap_plugin_latency_t* const latency;
  const clap_plugin_audio_ports_t* const audioPorts;
  const clap_plugin_configurable_audio_ports_t* const configurablePorts;
  const clap_plugin_render_t* const render;
  const clap_plugin_preset_load_t* const presetLoad;

  // [main-thread] Activating an active instance again with the same settings keeps it running; other
  // settings deactivate it first.
  bool activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames);
  void deactivate();
  bool isActive() const { return active_; }
  double sampleRate() const { return sampleRate_; }
  uint32_t maxFrames() const { return maxFrames_; }

  // [audio-thread & active] start_processing unless started; stop_processing unless stopped.
  bool startProcessing();
  void stopProcessing();
  bool isProcessing() const { return processing_; }
  // [audio-thread] Starts processing first when needed; CLAP_PROCESS_ERROR, calling nothing, when inactive
  // or when the plug-in refuses to start.
  clap_process_status process(const clap_process_t& process);

  // [main-thread]
  void onMainThread();
  void onTimer(clap_id id);

  // Parameters [main-thread]; false when the plug-in has no params extension or refuses.
  uint32_t paramCount() const;
  bool paramInfo(uint32_t index, clap_param_info_t& info) const;
  bool paramValue(clap_id id, double& value) const;
  bool valueToText(clap_id id, double value, char* text, uint32_t size) const;
  bool textToValue(clap_id id, const char* text, double& value) const;
  // [active ? audio-thread : main-thread]
  void flush(const clap_input_events_t* in, const clap_output_events_t* out);

  // State [main-thread].
  bool save(const clap_ostream_t& stream) const;
  bool load(const clap_istream_t& stream) const;
  // Loads the preset inside the module with this load key (see PresetIndex.h).
  bool loadPreset(const char* key) const;

  // Ports [main-thread]: the main port's channel count and whether it takes 64-bit samples.
  uint32_t channels(bool isInput) const;
  bool supports64Bits() const;
  // [main-thread & !active] Asks for these channel counts on the main ports; false, changing nothing, when refused.
  bool configureChannels(uint32_t inputChannels, uint32_t outputChannels);
  // [main-thread] The latency in samples; 0 without the extension.
  uint32_t latencySamples() const;
  // [main-thread] Tells the plug-in whether the host renders offline; false without the extension or refused.
  bool setOffline(bool offline) const;

 private:
  explicit ClapClient(const clap_plugin_t* plugin);
  bool mainPort(bool isInput, clap_audio_port_info_t& info) const;

  const clap_plugin_t* plugin_;
  bool active_ = false;
  double sampleRate_ = 0.0;
  uint32_t minFrames_ = 0, maxFrames_ = 0;
  std::atomic<bool> processing_{false};
};

}  // namespace r318face
