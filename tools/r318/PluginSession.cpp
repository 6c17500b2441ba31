#include "tools/r318/PluginSession.h"

#include "plugin/CabinetExtension.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "clapcompat/ClapCompat.h"
#include "tools/r318/StateFile.h"

namespace r318cli {
namespace {

constexpr const char* PEAK_LINE = "999=";  // the state's line for the input reference's peak

std::vector<ParamEntry> describeParams(const r318host::Instance& inst) {
  std::vector<ParamEntry> out;
  if (!inst.params) return out;
  uint32_t const count = inst.params->count(inst.plugin());
  for (uint32_t i = 0; i < count; ++i) {
    clap_param_info_t info{};
    if (!inst.params->get_info(inst.plugin(), i, &info)) continue;
    out.push_back(describeParam(info.id, info.name, info.min_value, info.max_value, info.default_value,
                                (info.flags & CLAP_PARAM_IS_STEPPED) != 0,
                                [&](double v) { return inst.text(info.id, v); }));
  }
  return out;
}

// The state text with its peak line set to `peak`, or unchanged when it already holds a positive peak.
std::string withPeak(const std::string& state, double peak) {
  std::istringstream lines(state);
  std::string line, out;
  bool seeded = false;
  while (std::getline(lines, line)) {
    if (line.rfind(PEAK_LINE, 0) == 0) {
      if (std::strtod(line.c_str() + 4, nullptr) > 0) return state;
      if (seeded) continue;
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%s%.17g", PEAK_LINE, peak);
      line = buffer;
      seeded = true;
    }
    out += line + "\n";
  }
  if (!seeded) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%.17g\n", PEAK_LINE, peak);
    out += buffer;
  }
  return out;
}

bool hasLetters(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
}

r318host::Host::Options hostOptions(PluginSession::Pool pool) {
  r318host::Host::Options o;
  o.threadPool = pool;
  return o;
}

}  // namespace

PluginSession::PluginSession(const std::string& modulePath, Pool pool)
    : PluginSession(std::make_shared<const r318host::Module>(modulePath), pool) {}

PluginSession::PluginSession(std::shared_ptr<const r318host::Module> module, Pool pool)
    : module_(std::move(module)), host_(hostOptions(pool)) {
  instance_ = std::make_unique<r318host::Instance>(*module_, host_);
  catalogue_ = describeParams(*instance_);
}

PluginSession::~PluginSession() {
  instance_.reset();  // stops, deactivates and destroys before the module closes
}

std::vector<ParamSetting> PluginSession::resolve(const std::vector<std::string>& assignments) const {
  return resolveAssignments(catalogue_, assignments, [this](uint32_t id, const std::string& text) {
    double value = 0;
    return instance_->parse(id, text, value) ? std::optional<double>(value) : std::nullopt;
  });
}

void PluginSession::loadStateFile(const std::string& path) {
  std::string const text = readStateFile(path);
  std::string const damage = stateDamage(text);
  if (!damage.empty()) throw CliError(path + ": not a saved state (" + damage + ")" + stateLineHint(text));
  loadState(text, path);
}

std::string PluginSession::stateLineHint(const std::string& text) const {
  StateLine const bad = firstBadLine(text);
  size_t const eq = bad.text.find('=');
  if (bad.number == 0 || eq == std::string::npos || !hasLetters(bad.text.substr(0, eq))) return {};
  std::string const generic = "; a state names each parameter by its id (`r318 info` lists them)";
  try {
    ParamSetting const s = resolve({bad.text}).front();
    char line[64];
    std::snprintf(line, sizeof line, "%u=%.10g", s.id, s.value);
    return "; a state names each parameter by its id: write \"" + std::string(line) + "\" for \"" + bad.text + "\"";
  } catch (const CliError&) {
    return generic;
  }
}

void PluginSession::loadState(const std::string& text, const std::string& origin) {
  if (!instance_->state) throw CliError("the plug-in has no saved state to load " + origin + " into");
  if (!instance_->load(text)) throw CliError(origin + ": the plug-in refused this state");
}

std::optional<std::string> PluginSession::saveState() {
  std::string text;
  if (!instance_->state || !instance_->save(text)) return std::nullopt;
  return text;
}

void PluginSession::seedInputPeak(double peak) {
  if (!instance_->state || !(peak > 0) || !std::isfinite(peak)) return;
  std::string state;
  if (!instance_->save(state)) return;
  std::string const seeded = withPeak(state, peak);
  if (seeded != state && !instance_->load(seeded))
    throw CliError("the plug-in refused its own state with the input peak set");
}

void PluginSession::loadResponse(const std::string& path) {
  const clap_plugin_t* plugin = instance_->plugin();
  auto const* cabinet = static_cast<const r318_plugin_cabinet_response_t*>(
      plugin->get_extension ? plugin->get_extension(plugin, R318_EXT_CABINET_RESPONSE) : nullptr);
  if (!cabinet) throw CliError("--ir: this plug-in takes no cabinet response");
  if (cabinet->load(plugin, path.c_str())) return;
  char status[512] = "";
  cabinet->status(plugin, status, sizeof status);
  throw CliError(std::string("--ir ") + status);
}

void PluginSession::setParameters(const std::vector<ParamSetting>& settings) {
  if (settings.empty()) return;
  r318host::InputEvents events;
  for (const auto& s : settings) events.paramValue(s.id, s.value);
  instance_->flush(events.clap(), r318host::discardingOutputEvents());
}

void PluginSession::renderOffline() {
  auto const* render = static_cast<const clap_plugin_render_t*>(instance_->extension(CLAP_EXT_RENDER));
  if (render && render->set) render->set(instance_->plugin(), CLAP_RENDER_OFFLINE);
}

void PluginSession::configurePorts(int inputChannels, int outputChannels) {
  auto const* ports = static_cast<const clap_plugin_configurable_audio_ports_t*>(
      instance_->extension(CLAP_EXT_CONFIGURABLE_AUDIO_PORTS));
  if (!ports)
    ports = static_cast<const clap_plugin_configurable_audio_ports_t*>(
        instance_->extension(CLAP_EXT_CONFIGURABLE_AUDIO_PORTS_COMPAT));
  if (!ports) return;  // the plug-in takes whatever channel counts the buffers carry
  auto const typeOf = [](int channels) { return channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO; };
  clap_audio_port_configuration_request_t const requests[2] = {
      {true, 0, static_cast<uint32_t>(inputChannels), typeOf(inputChannels), nullptr},
      {false, 0, static_cast<uint32_t>(outputChannels), typeOf(outputChannels), nullptr}};
  ports->apply_configuration(instance_->plugin(), requests, 2);
}

void PluginSession::activate(double rate, int channels, uint32_t blockFrames) {
  configurePorts(channels, channels);
  channels_ = channels;
  blockFrames_ = blockFrames;
  in_ = std::make_unique<r318host::AudioBuffer>(channels, blockFrames);
  out_ = std::make_unique<r318host::AudioBuffer>(channels, blockFrames);
  if (!instance_->activate(rate, blockFrames, blockFrames))
    throw CliError("the plug-in refused to start at " + std::to_string(static_cast<long>(rate)) + " Hz");
  latency_ = instance_->latency ? instance_->latency->get(instance_->plugin()) : 0;
  if (!instance_->startProcessing()) throw CliError("the plug-in refused to start processing");
}

void PluginSession::process() {
  r318host::Block block;
  block.frames = blockFrames_;
  block.input = in_.get();
  block.output = out_.get();
  if (instance_->process(block) == CLAP_PROCESS_ERROR) throw CliError("the plug-in reported a processing error");
}

}  // namespace r318cli
