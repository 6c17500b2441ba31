#pragma once
// One plug-in instance driven through lilv as an LV2 host drives it: every port connected to a buffer of its
// own, the features a typical host passes (urid:map, and the worker when offered, whose requests are served
// right after each run as a host's worker thread would between runs), and helpers for blocks of audio.
#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>
#include <lv2/worker/worker.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lv2/PortLayout.h"
#include "tests/lv2/LilvWorld.h"

namespace r318lv2test {

using Signal = std::vector<float>;

class Lv2Instance {
 public:
  struct Options {
    bool offerMap = true;
    bool offerWorker = true;
    double rate = 48000.0;
    uint32_t maxFrames = 16384;                   // longest block the test runs
    bool inPlace = false;                         // each output shares its input's buffer, as LV2 allows
    std::vector<LV2_Feature> firstFeatures = {};  // listed before the others, as a host may pass them
  };

  explicit Lv2Instance(uint32_t variant) : Lv2Instance(variant, Options{}) {}
  Lv2Instance(uint32_t variant, Options o)
      : layout{29, r318lv2::VARIANTS[variant].channels}, plugin_(r318lv2test::plugin(variant)), inPlace_(o.inPlace) {
    if (!plugin_) throw std::runtime_error("plug-in not found");
    schedule_.handle = this;
    schedule_.schedule_work = [](LV2_Worker_Schedule_Handle h, uint32_t, const void*) {
      ++static_cast<Lv2Instance*>(h)->scheduled;
      return LV2_WORKER_SUCCESS;
    };
    mapFeature_ = {LV2_URID__map, urids().lv2Map()};
    workerFeature_ = {LV2_WORKER__schedule, &schedule_};
    firstFeatures_ = o.firstFeatures;
    for (const LV2_Feature& f : firstFeatures_) features_.push_back(&f);
    if (o.offerMap) features_.push_back(&mapFeature_);
    if (o.offerWorker) features_.push_back(&workerFeature_);
    features_.push_back(nullptr);
    instance_ = lilv_plugin_instantiate(plugin_, o.rate, features_.data());
    if (!instance_) throw std::runtime_error("instantiation failed");
    controls.assign(layout.count(), 0.0f);
    audio.assign(layout.count(), Signal(o.maxFrames, 0.0f));
    for (uint32_t i = 0; i < layout.count(); ++i) {
      const LilvPort* port = lilv_plugin_get_port_by_index(plugin_, i);
      LilvNode* def = nullptr;
      lilv_port_get_range(plugin_, port, &def, nullptr, nullptr);
      if (def) controls[i] = lilv_node_as_float(def);
      lilv_node_free(def);
      const bool audioPort = i >= layout.audioIn(0) && i < layout.audioOut(layout.channels);
      lilv_instance_connect_port(instance_, i, audioPort ? audio[bufferOf(i)].data() : &controls[i]);
    }
    clearTime();
    lilv_instance_connect_port(instance_, layout.time(), time_.data());
    worker_ =
        static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(instance_, LV2_WORKER__interface));
  }
  ~Lv2Instance() {
    if (active_) lilv_instance_deactivate(instance_);
    lilv_instance_free(instance_);
  }
  Lv2Instance(const Lv2Instance&) = delete;
  Lv2Instance& operator=(const Lv2Instance&) = delete;

  LilvInstance* get() const { return instance_; }
  const LilvPlugin* plugin() const { return plugin_; }
  void activate() {
    lilv_instance_activate(instance_);
    active_ = true;
  }
  void deactivate() {
    lilv_instance_deactivate(instance_);
    active_ = false;
  }
  // One run, then the worker requests it made.
  void run(uint32_t frames) {
    lilv_instance_run(instance_, frames);
    clearTime();
    for (; scheduled > 0; --scheduled) {
      static const char TOKEN = 0;
      if (!worker_) continue;
      worker_->work(lilv_instance_get_handle(instance_), respond, nullptr, 1, &TOKEN);
      ++worked;
    }
  }
  // Runs `in` (one signal per input channel) in blocks of `block` frames; returns the output channels.
  std::vector<Signal> process(const std::vector<Signal>& in, uint32_t block) {
    std::vector<Signal> out(layout.channels, Signal(in[0].size()));
    for (std::size_t pos = 0; pos < in[0].size(); pos += block) {
      const uint32_t n = static_cast<uint32_t>(std::min<std::size_t>(block, in[0].size() - pos));
      processBlock(in, out, pos, n);
    }
    return out;
  }
  void processBlock(const std::vector<Signal>& in, std::vector<Signal>& out, std::size_t pos, uint32_t n) {
    for (uint32_t c = 0; c < layout.channels; ++c)
      std::copy_n(in[c].begin() + pos, n, audio[layout.audioIn(c)].begin());
    run(n);
    for (uint32_t c = 0; c < layout.channels; ++c)
      std::copy_n(audio[bufferOf(layout.audioOut(c))].begin(), n, out[c].begin() + pos);
  }
  // A sequence on the atom input holding one object of `type` at frame 0; the caller writes its properties and pops
  // both frames.
  void beginEvent(LV2_Atom_Forge& forge, LV2_Atom_Forge_Frame& sequence, LV2_Atom_Forge_Frame& object,
                  const char* type) {
    UridMap& u = urids();
    lv2_atom_forge_init(&forge, u.lv2Map());
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(time_.data()), sizeof time_);
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
    lv2_atom_forge_frame_time(&forge, 0);
    lv2_atom_forge_object(&forge, &object, 0, u.map(type));
  }
  // A time:Position with the transport's frame and speed for the next run, as a host sends one when its
  // transport starts, stops or jumps.
  void sendPosition(int64_t frame, float speed) {
    UridMap& u = urids();
    LV2_Atom_Forge forge;
    LV2_Atom_Forge_Frame sequence, object;
    beginEvent(forge, sequence, object, LV2_TIME__Position);
    lv2_atom_forge_key(&forge, u.map(LV2_TIME__frame));
    lv2_atom_forge_long(&forge, frame);
    lv2_atom_forge_key(&forge, u.map(LV2_TIME__speed));
    lv2_atom_forge_float(&forge, speed);
    lv2_atom_forge_pop(&forge, &object);
    lv2_atom_forge_pop(&forge, &sequence);
  }
  // A patch:Set of `property` to `text` (its terminating zero included unless `terminated` is false), an atom
  // of `type`, for the next run, as a host sends one when a writable property changes.
  void sendPatchSet(LV2_URID property, LV2_URID type, const std::string& text, bool terminated = true) {
    UridMap& u = urids();
    LV2_Atom_Forge forge;
    LV2_Atom_Forge_Frame sequence, object;
    beginEvent(forge, sequence, object, LV2_PATCH__Set);
    lv2_atom_forge_key(&forge, u.map(LV2_PATCH__property));
    lv2_atom_forge_urid(&forge, property);
    lv2_atom_forge_key(&forge, u.map(LV2_PATCH__value));
    lv2_atom_forge_atom(&forge, static_cast<uint32_t>(text.size() + (terminated ? 1 : 0)), type);
    lv2_atom_forge_write(&forge, text.c_str(), static_cast<uint32_t>(text.size() + (terminated ? 1 : 0)));
    lv2_atom_forge_pop(&forge, &object);
    lv2_atom_forge_pop(&forge, &sequence);
  }
  // The buffer an audio port is connected to.
  uint32_t bufferOf(uint32_t port) const {
    return inPlace_ && port >= layout.audioOut(0) ? port - layout.channels : port;
  }

  const r318lv2::PortLayout layout;
  std::vector<float> controls;  // indexed by port; only control ports are used
  std::vector<Signal> audio;    // indexed by port; only audio ports are used
  int scheduled = 0;            // worker requests of the last run, served before run() returns
  int worked = 0;               // work() calls so far

 private:
  // The time port's buffer: an empty sequence, or one with the position sendPosition() wrote.
  void clearTime() {
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(time_.data());
    *sequence = {{sizeof(LV2_Atom_Sequence_Body), urids().map(LV2_ATOM__Sequence)}, {0, 0}};
  }

  static LV2_Worker_Status respond(LV2_Worker_Respond_Handle, uint32_t, const void*) { return LV2_WORKER_SUCCESS; }

  const LilvPlugin* plugin_;
  const bool inPlace_;
  LilvInstance* instance_ = nullptr;
  LV2_Worker_Schedule schedule_{};
  LV2_Feature mapFeature_{}, workerFeature_{};
  std::vector<LV2_Feature> firstFeatures_;
  std::vector<const LV2_Feature*> features_;
  const LV2_Worker_Interface* worker_ = nullptr;
  bool active_ = false;
  std::array<uint64_t, 1024> time_{};  // 8-byte aligned, as atoms are; room for a long path
};

// lilv's callback that reads port values for a state, by symbol, from an Lv2Instance's control buffers.
inline const void* portValue(const char* symbol, void* instance, uint32_t* size, uint32_t* type) {
  auto* i = static_cast<Lv2Instance*>(instance);
  const Node sym(lilv_new_string(world(), symbol));
  const LilvPort* port = lilv_plugin_get_port_by_symbol(i->plugin(), sym.get());
  *size = sizeof(float);
  *type = urids().map(LV2_ATOM__Float);
  return &i->controls[lilv_port_get_index(i->plugin(), port)];
}

}  // namespace r318lv2test
