#include "face/ClapClient.h"

#include <clap/plugin-factory.h>

#include "face/FaceHost.h"

namespace r318face {

namespace {

template <class T>
const T* extensionOf(const clap_plugin_t* plugin, const char* id) {
  return static_cast<const T*>(plugin->get_extension ? plugin->get_extension(plugin, id) : nullptr);
}

const char* portType(uint32_t channels) {
  return channels == 1 ? CLAP_PORT_MONO : channels == 2 ? CLAP_PORT_STEREO : nullptr;
}

const clap_plugin_configurable_audio_ports_t* configurablePortsOf(const clap_plugin_t* plugin) {
  using Table = clap_plugin_configurable_audio_ports_t;
  if (auto* t = extensionOf<Table>(plugin, CLAP_EXT_CONFIGURABLE_AUDIO_PORTS)) return t;
  return extensionOf<Table>(plugin, CLAP_EXT_CONFIGURABLE_AUDIO_PORTS_COMPAT);
}

}  // namespace

std::unique_ptr<ClapClient> ClapClient::create(const clap_plugin_entry_t& entry, const FaceHost& host,
                                               const char* pluginId) {
  if (!entry.get_factory) return nullptr;
  auto* factory = static_cast<const clap_plugin_factory_t*>(entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
  if (!factory || !factory->create_plugin) return nullptr;
  if (!pluginId) {
    const clap_plugin_descriptor_t* d =
        factory->get_plugin_descriptor ? factory->get_plugin_descriptor(factory, 0) : nullptr;
    if (!d || !d->id) return nullptr;
    pluginId = d->id;
  }
  const clap_plugin_t* plugin = factory->create_plugin(factory, host.clap(), pluginId);
  if (!plugin) return nullptr;
  if (!plugin->init(plugin)) {
    plugin->destroy(plugin);
    return nullptr;
  }
  return std::unique_ptr<ClapClient>(new ClapClient(plugin));
}

ClapClient::ClapClient(const clap_plugin_t* plugin)
    : params(extensionOf<clap_plugin_params_t>(plugin, CLAP_EXT_PARAMS)),
      state(extensionOf<clap_plugin_state_t>(plugin, CLAP_EXT_STATE)),
      gui(extensionOf<clap_plugin_gui_t>(plugin, CLAP_EXT_GUI)),
      timerSupport(extensionOf<clap_plugin_timer_support_t>(plugin, CLAP_EXT_TIMER_SUPPORT)),
      latency(extensionOf<clap_plugin_latency_t>(plugin, CLAP_EXT_LATENCY)),
      audioPorts(extensionOf<clap_plugin_audio_ports_t>(plugin, CLAP_EXT_AUDIO_PORTS)),
      configurablePorts(configurablePortsOf(plugin)),
      render(extensionOf<clap_plugin_render_t>(plugin, CLAP_EXT_RENDER)),
      presetLoad(extensionOf<clap_plugin_preset_load_t>(plugin, CLAP_EXT_PRESET_LOAD)),
      plugin_(plugin) {}

ClapClient::~ClapClient() {
  stopProcessing();
  deactivate();
  plugin_->destroy(plugin_);
}

bool ClapClient::activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames) {
  if (active_ && sampleRate == sampleRate_ && minFrames == minFrames_ && maxFrames == maxFrames_) return true;
  stopProcessing();
  deactivate();
  active_ = plugin_->activate(plugin_, sampleRate, minFrames, maxFrames);
  if (active_) {
    sampleRate_ = sampleRate;
    minFrames_ = minFrames;
    maxFrames_ = maxFrames;
  }
  return active_;
}

void ClapClient::deactivate() {
  if (!active_) return;
  stopProcessing();
  plugin_->deactivate(plugin_);
  active_ = false;
}

bool ClapClient::startProcessing() {
  if (!active_) return false;
  if (!processing_) processing_ = plugin_->start_processing(plugin_);
  return processing_;
}

void ClapClient::stopProcessing() {
  if (processing_.exchange(false)) plugin_->stop_processing(plugin_);
}

clap_process_status ClapClient::process(const clap_process_t& process) {
  if (!startProcessing()) return CLAP_PROCESS_ERROR;
  return plugin_->process(plugin_, &process);
}

void ClapClient::onMainThread() {
  if (plugin_->on_main_thread) plugin_->on_main_thread(plugin_);
}

void ClapClient::onTimer(clap_id id) {
  if (timerSupport && timerSupport->on_timer) timerSupport->on_timer(plugin_, id);
}

uint32_t ClapClient::paramCount() const { return params ? params->count(plugin_) : 0; }

bool ClapClient::paramInfo(uint32_t index, clap_param_info_t& info) const {
  return params && params->get_info(plugin_, index, &info);
}

bool ClapClient::paramValue(clap_id id, double& value) const {
  return params && params->get_value(plugin_, id, &value);
}

bool ClapClient::valueToText(clap_id id, double value, char* text, uint32_t size) const {
  return params && params->value_to_text(plugin_, id, value, text, size);
}

bool ClapClient::textToValue(clap_id id, const char* text, double& value) const {
  return params && params->text_to_value(plugin_, id, text, &value);
}

void ClapClient::flush(const clap_input_events_t* in, const clap_output_events_t* out) {
  if (params && params->flush) params->flush(plugin_, in, out);
}

bool ClapClient::save(const clap_ostream_t& stream) const { return state && state->save(plugin_, &stream); }

bool ClapClient::load(const clap_istream_t& stream) const { return state && state->load(plugin_, &stream); }

bool ClapClient::loadPreset(const char* key) const {
  return presetLoad && key && presetLoad->from_location(plugin_, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, key);
}

bool ClapClient::mainPort(bool isInput, clap_audio_port_info_t& info) const {
  if (!audioPorts || audioPorts->count(plugin_, isInput) == 0) return false;
  info = {};
  return audioPorts->get(plugin_, 0, isInput, &info);
}

uint32_t ClapClient::channels(bool isInput) const {
  clap_audio_port_info_t info;
  return mainPort(isInput, info) ? info.channel_count : 0;
}

bool ClapClient::supports64Bits() const {
  clap_audio_port_info_t in, out;
  return mainPort(true, in) && mainPort(false, out) && (in.flags & CLAP_AUDIO_PORT_SUPPORTS_64BITS) &&
         (out.flags & CLAP_AUDIO_PORT_SUPPORTS_64BITS);
}

bool ClapClient::configureChannels(uint32_t inputChannels, uint32_t outputChannels) {
  if (active_ || !configurablePorts) return false;
  const clap_audio_port_configuration_request_t requests[] = {
      {true, 0, inputChannels, portType(inputChannels), nullptr},
      {false, 0, outputChannels, portType(outputChannels), nullptr},
  };
  return configurablePorts->apply_configuration(plugin_, requests, 2);
}

uint32_t ClapClient::latencySamples() const { return latency ? latency->get(plugin_) : 0; }

bool ClapClient::setOffline(bool offline) const {
  return render && render->set && render->set(plugin_, offline ? CLAP_RENDER_OFFLINE : CLAP_RENDER_REALTIME);
}

}  // namespace r318face
