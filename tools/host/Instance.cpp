#include "tools/host/Instance.h"

#include <stdexcept>

namespace r318host {

Instance::Instance(const Module& module, Host& host, const char* pluginId) : host_(host) {
  const clap_plugin_factory_t* factory = module.factory();
  if (!factory) throw std::runtime_error(module.path() + " offers no plug-in factory");
  if (!pluginId) {
    const clap_plugin_descriptor_t* d = module.descriptor(0);
    if (!d) throw std::runtime_error(module.path() + " describes no plug-in");
    pluginId = d->id;
  }
  plugin_ = factory->create_plugin(factory, host.clap(), pluginId);
  if (!plugin_) throw std::runtime_error(std::string("the factory refused to create ") + pluginId);
  initialise();
}

Instance::Instance(const clap_plugin_t* plugin, Host& host) : host_(host), plugin_(plugin) {
  if (!plugin_) throw std::runtime_error("no plug-in to adopt");
  initialise();
}

void Instance::initialise() {
  if (!plugin_->init(plugin_)) {
    plugin_->destroy(plugin_);
    throw std::runtime_error(std::string("init failed for ") + plugin_->desc->id);
  }
  params = static_cast<const clap_plugin_params_t*>(extension(CLAP_EXT_PARAMS));
  ports = static_cast<const clap_plugin_audio_ports_t*>(extension(CLAP_EXT_AUDIO_PORTS));
  latency = static_cast<const clap_plugin_latency_t*>(extension(CLAP_EXT_LATENCY));
  state = static_cast<const clap_plugin_state_t*>(extension(CLAP_EXT_STATE));
}

Instance::~Instance() {
  if (processing_) stopProcessing();
  if (active_) deactivate();
  plugin_->destroy(plugin_);
}

bool Instance::activate(double rate, uint32_t minFrames, uint32_t maxFrames) {
  active_ = plugin_->activate(plugin_, rate, minFrames, maxFrames);
  return active_;
}

void Instance::deactivate() {
  plugin_->deactivate(plugin_);
  active_ = false;
}

bool Instance::startProcessing() {
  processing_ = plugin_->start_processing(plugin_);
  return processing_;
}

void Instance::stopProcessing() {
  plugin_->stop_processing(plugin_);
  processing_ = false;
}

clap_process_status Instance::process(const Block& b) {
  clap_process_t p{};
  p.steady_time = steadyTime_;
  p.frames_count = b.frames;
  p.transport = nullptr;
  p.audio_inputs = b.input ? b.input->clap() : nullptr;
  p.audio_outputs = b.output ? b.output->clap() : nullptr;
  p.audio_inputs_count = b.input ? 1 : 0;
  p.audio_outputs_count = b.output ? 1 : 0;
  p.in_events = b.events;
  p.out_events = b.outEvents;
  if (steadyTime_ >= 0) steadyTime_ += b.frames;
  host_.processing(plugin_);
  const clap_process_status status = plugin_->process(plugin_, &p);
  host_.processing(nullptr);
  return status;
}

bool Instance::pumpMainThread() {
  if (!host_.takeCallbackRequest()) return false;
  plugin_->on_main_thread(plugin_);
  return true;
}

double Instance::value(clap_id id) const {
  double v = 0.0;
  if (!params || !params->get_value(plugin_, id, &v)) throw std::out_of_range("no parameter " + std::to_string(id));
  return v;
}

std::string Instance::text(clap_id id, double value) const {
  char buffer[CLAP_NAME_SIZE] = {};
  if (!params || !params->value_to_text(plugin_, id, value, buffer, sizeof buffer)) return {};
  return buffer;
}

bool Instance::parse(clap_id id, const std::string& text, double& out) const {
  return params && params->text_to_value(plugin_, id, text.c_str(), &out);
}

void Instance::setByFlush(clap_id id, double value) {
  InputEvents in;
  in.paramValue(id, value);
  flush(in.clap(), discardingOutputEvents());
}

void Instance::flush(const clap_input_events_t* in, const clap_output_events_t* out) {
  if (params) params->flush(plugin_, in, out);
}

bool Instance::save(std::string& out, std::size_t maxPerCall) {
  OStream stream(maxPerCall);
  const bool ok = state && state->save(plugin_, stream.clap());
  out = stream.data();
  return ok;
}

bool Instance::load(const std::string& data, std::size_t maxPerCall) {
  IStream stream(data, maxPerCall);
  return state && state->load(plugin_, stream.clap());
}

}  // namespace r318host
