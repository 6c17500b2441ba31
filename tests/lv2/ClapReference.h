#pragma once
// The same plug-in through its CLAP entry, loaded from the very file the LV2 host loaded: what the LV2 face
// must sound like. Parameter values set here go with the next block, at its start, as the LV2 face sends
// its port changes.
#include <string>
#include <vector>

#include "clapcompat/ClapCompat.h"
#include "tests/lv2/Lv2Instance.h"
#include "tools/host/r318host.h"

namespace r318lv2test {

inline const std::string& bundledModulePath() {
  static const std::string path = std::string(R318_LV2_DIR) + "/r318.lv2/r318.so";
  return path;
}

class ClapReference {
 public:
  // `before`: parameter values flushed before activation, as a host sets them on an inactive plug-in.
  explicit ClapReference(uint32_t channels, uint32_t maxFrames = 16384,
                         const std::vector<std::pair<clap_id, double>>& before = {})
      : channels_(channels) {
    static r318host::Module module(bundledModulePath());
    inst_ = std::make_unique<r318host::Instance>(module, host_);
    auto* cap =
        static_cast<const clap_plugin_configurable_audio_ports_t*>(inst_->extension(CLAP_EXT_CONFIGURABLE_AUDIO_PORTS));
    const char* type = channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
    const clap_audio_port_configuration_request_t requests[] = {{true, 0, channels, type, nullptr},
                                                                {false, 0, channels, type, nullptr}};
    if (!cap || !cap->apply_configuration(inst_->plugin(), requests, 2)) throw std::runtime_error("ports");
    for (const auto& [id, value] : before) inst_->setByFlush(id, value);
    if (!inst_->activate(48000.0, 1, maxFrames)) throw std::runtime_error("activation");
  }

  r318host::Instance& instance() { return *inst_; }
  void set(clap_id id, double value) { events_.paramValue(id, value); }

  void processBlock(const std::vector<Signal>& in, std::vector<Signal>& out, std::size_t pos, uint32_t n) {
    r318host::AudioBuffer i(channels_, n), o(channels_, n);
    for (uint32_t c = 0; c < channels_; ++c)
      for (uint32_t k = 0; k < n; ++k) i.set(c, k, in[c][pos + k]);
    inst_->process(r318host::Block{n, &i, &o, events_.clap()});
    events_.clear();
    for (uint32_t c = 0; c < channels_; ++c) std::copy_n(o.channel32(c), n, out[c].begin() + pos);
  }

 private:
  uint32_t channels_;
  r318host::Host host_;
  std::unique_ptr<r318host::Instance> inst_;
  r318host::InputEvents events_;
};

}  // namespace r318lv2test
