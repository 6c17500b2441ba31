#pragma once
// The pieces of a VST3 host the tests need to drive the VST3 face directly: parameter changes at sample
// offsets (the independent host's own), a memory stream that can fail part-way, a component handler that
// records, and a plug frame with a run loop whose timers the test fires by hand. All live on the test's stack:
// reference counts are not kept.
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tools/vst3host/ParameterChanges.h"

namespace r318test::vst3 {

using namespace Steinberg;

using vst3host::OnStack;
using vst3host::ParamChanges;

// Reads and writes bytes in memory. Reads fail once `failAt` bytes have been read; `piece` caps every
// read and write, as streams that move little at a time do.
struct MemoryStream : OnStack<IBStream> {
  std::string data;
  std::size_t pos = 0, failAt = std::string::npos, piece = std::string::npos;
  explicit MemoryStream(std::string d = {}) : data(std::move(d)) {}
  tresult PLUGIN_API read(void* buffer, int32 n, int32* got) override {
    if (got) *got = 0;
    if (pos >= failAt) return kResultFalse;
    const std::size_t k = std::min({static_cast<std::size_t>(std::max(n, 0)), data.size() - pos, piece, failAt - pos});
    std::memcpy(buffer, data.data() + pos, k);
    pos += k;
    if (got) *got = static_cast<int32>(k);
    return kResultOk;
  }
  tresult PLUGIN_API write(void* buffer, int32 n, int32* written) override {
    const std::size_t k = std::min(static_cast<std::size_t>(std::max(n, 0)), piece);
    data.append(static_cast<const char*>(buffer), k);
    if (written) *written = static_cast<int32>(k);
    return kResultOk;
  }
  tresult PLUGIN_API seek(int64, int32, int64*) override { return kNotImplemented; }
  tresult PLUGIN_API tell(int64* where) override {
    if (where) *where = static_cast<int64>(pos);
    return kResultOk;
  }
};

struct Edit {
  char kind;  // 'b' begin, 'p' perform, 'e' end
  Vst::ParamID id;
  double value;
  bool operator==(const Edit&) const = default;
};

struct RecordingHandler : OnStack<Vst::IComponentHandler> {
  std::vector<Edit> edits;
  std::vector<int32> restarts;
  tresult PLUGIN_API beginEdit(Vst::ParamID id) override { return edits.push_back({'b', id, 0}), kResultOk; }
  tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue v) override {
    return edits.push_back({'p', id, v}), kResultOk;
  }
  tresult PLUGIN_API endEdit(Vst::ParamID id) override { return edits.push_back({'e', id, 0}), kResultOk; }
  tresult PLUGIN_API restartComponent(int32 flags) override { return restarts.push_back(flags), kResultOk; }
};

// A plug frame that offers its run loop, as Linux hosts do.
struct Frame : OnStack<IPlugFrame, Linux::IRunLoop> {
  struct Timer {
    Linux::ITimerHandler* handler;
    uint64 ms;
  };
  std::vector<Timer> timers;
  tresult PLUGIN_API resizeView(IPlugView*, ViewRect*) override { return kResultOk; }
  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) override { return kResultOk; }
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler*) override { return kResultOk; }
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* h, Linux::TimerInterval ms) override {
    timers.push_back({h, ms});
    return kResultOk;
  }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* h) override {
    auto it = std::find_if(timers.begin(), timers.end(), [h](const Timer& t) { return t.handler == h; });
    if (it == timers.end()) return kInvalidArgument;
    timers.erase(it);
    return kResultOk;
  }
  void fire() {
    for (const Timer& t : std::vector<Timer>(timers)) t.handler->onTimer();
  }
};

// Buffers for one process call: `channels` planar channels in and out, 32-bit.
struct Block {
  std::vector<std::vector<float>> in, out;
  std::vector<float*> inPtr, outPtr;
  Vst::AudioBusBuffers inBus, outBus;
  Vst::ProcessData data;
  Block(int32 inChannels, int32 outChannels, int32 frames)
      : in(inChannels, std::vector<float>(frames)), out(outChannels, std::vector<float>(frames, -7.0f)) {
    for (auto& c : in) inPtr.push_back(c.data());
    for (auto& c : out) outPtr.push_back(c.data());
    inBus.numChannels = inChannels;
    inBus.channelBuffers32 = inPtr.data();
    outBus.numChannels = outChannels;
    outBus.channelBuffers32 = outPtr.data();
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = frames;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
  }
};

}  // namespace r318test::vst3
