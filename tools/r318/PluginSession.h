#pragma once
// One plug-in instance prepared for offline work the way a DAW prepares it, through CLAP calls only:
// load a saved state, set parameters (a flush while inactive), configure the port channel counts, activate at
// the material's rate, start processing, and run fixed-size blocks of non-interleaved float audio.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/host/r318host.h"
#include "tools/r318/ParamArgs.h"

namespace r318cli {

class PluginSession {
 public:
  using Pool = r318host::Host::Options::Pool;
  // Offline work lends the plug-in worker threads; a host whose audio thread must never wait on ours does not.
  // Throws on a missing or broken module.
  explicit PluginSession(const std::string& modulePath, Pool pool = Pool::workers);
  // A new instance from a module that is already open (several sessions share its caches).
  explicit PluginSession(std::shared_ptr<const r318host::Module> module, Pool pool = Pool::workers);
  ~PluginSession();
  PluginSession(const PluginSession&) = delete;
  PluginSession& operator=(const PluginSession&) = delete;

  // The parameters as the plug-in describes them, with the label texts of stepped ones.
  const std::vector<ParamEntry>& catalogue() const { return catalogue_; }
  // NAME=VALUE arguments checked against the catalogue (throws CliError), using the plug-in's text-to-value.
  std::vector<ParamSetting> resolve(const std::vector<std::string>& assignments) const;

  // The instance and its host, for hosts that drive more than offline blocks (the live player).
  r318host::Instance& instance() { return *instance_; }
  r318host::Host& host() { return host_; }

  // [main-thread & !active] A state file of the user's, checked as the remembered settings are: a file that is
  // not a state is refused with the line at fault, before the plug-in sees it.
  void loadStateFile(const std::string& path);
  // Loads a state text; `origin` names it in the error thrown when the plug-in refuses it.
  void loadState(const std::string& text, const std::string& origin);
  // [main-thread] The current state text, or nullopt when the plug-in keeps none or fails to write it.
  std::optional<std::string> saveState();
  // [main-thread] Plays the cabinet response in the sound file at `path` (through the plug-in's own extension);
  // throws CliError with the plug-in's reason when it cannot.
  void loadResponse(const std::string& path);
  // Tells the automatic input reference the peak of the material ahead, unless the state already carries one.
  void seedInputPeak(double peak);
  void setParameters(const std::vector<ParamSetting>& settings);
  // Tells a plug-in that offers clap.render that the blocks come as fast as they are made, not in real time.
  void renderOffline();
  void activate(double rate, int channels, uint32_t blockFrames);
  // Asks for these channel counts on the main ports, when the plug-in lets the host choose them.
  void configurePorts(int inputChannels, int outputChannels);

  // [active]
  uint32_t latency() const { return latency_; }
  int channels() const { return channels_; }
  uint32_t blockFrames() const { return blockFrames_; }
  // Input and output channel pointers, blockFrames() samples each.
  float* input(int channel) { return in_->channel32(static_cast<uint32_t>(channel)); }
  const float* output(int channel) { return out_->channel32(static_cast<uint32_t>(channel)); }
  // [audio-thread] One block of blockFrames() frames.
  void process();

 private:
  // For a state line that names a parameter ("Channel (A/B)=B"), what to write instead; else empty.
  std::string stateLineHint(const std::string& text) const;

  std::shared_ptr<const r318host::Module> module_;
  r318host::Host host_;
  std::unique_ptr<r318host::Instance> instance_;
  std::vector<ParamEntry> catalogue_;
  std::unique_ptr<r318host::AudioBuffer> in_, out_;
  uint32_t latency_ = 0;
  uint32_t blockFrames_ = 0;
  int channels_ = 0;
};

}  // namespace r318cli
