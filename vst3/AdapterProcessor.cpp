// The adapter as component and audio processor: buses, activation, processing.
#include <cmath>

#include <pluginterfaces/vst/vstspeaker.h>

#include "vst3/Adapter.h"
#include "vst3/Text.h"

namespace r318vst3 {

using namespace Steinberg;
using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

bool isMainAudioBus(Vst::MediaType type, int32 index) { return type == Vst::kAudio && index == 0; }

Vst::SpeakerArrangement arrangementOf(uint32_t channels) {
  return channels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
}

// Mono or stereo; 0 for any other arrangement.
uint32_t channelsOf(Vst::SpeakerArrangement arrangement) {
  if (arrangement == Vst::SpeakerArr::kMono) return 1;
  if (arrangement == Vst::SpeakerArr::kStereo) return 2;
  return 0;
}

}  // namespace

tresult PLUGIN_API Adapter::getControllerClassId(TUID) {
  return kResultFalse;  // no separate controller: this object is its own
}

tresult PLUGIN_API Adapter::setIoMode(Vst::IoMode) { return kResultOk; }

int32 PLUGIN_API Adapter::getBusCount(Vst::MediaType type, Vst::BusDirection) { return type == Vst::kAudio ? 1 : 0; }

tresult PLUGIN_API Adapter::getBusInfo(Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) {
  Lock lock(mainMutex_);
  if (!isMainAudioBus(type, index) || !client_) return kInvalidArgument;
  const bool input = dir == Vst::kInput;
  bus = {};
  bus.mediaType = Vst::kAudio;
  bus.direction = dir;
  bus.channelCount = static_cast<int32>(client_->channels(input));
  toString128(input ? "Input" : "Output", bus.name);
  bus.busType = Vst::kMain;
  bus.flags = Vst::BusInfo::kDefaultActive;
  return kResultOk;
}

tresult PLUGIN_API Adapter::getRoutingInfo(Vst::RoutingInfo&, Vst::RoutingInfo&) { return kResultFalse; }

tresult PLUGIN_API Adapter::activateBus(Vst::MediaType type, Vst::BusDirection, int32 index, TBool) {
  return isMainAudioBus(type, index) ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API Adapter::setBusArrangements(Vst::SpeakerArrangement* inputs, int32 numIns,
                                               Vst::SpeakerArrangement* outputs, int32 numOuts) {
  Lock lock(mainMutex_);
  if (!client_ || numIns != 1 || numOuts != 1 || !inputs || !outputs) return kResultFalse;
  const uint32_t in = channelsOf(inputs[0]), out = channelsOf(outputs[0]);
  // Refused (or while active, when CLAP allows no change): the current arrangement stays.
  if (!in || !out || !client_->configureChannels(in, out)) return kResultFalse;
  supports64_ = client_->supports64Bits();
  return kResultTrue;
}

tresult PLUGIN_API Adapter::getBusArrangement(Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arr) {
  Lock lock(mainMutex_);
  if (index != 0 || !client_) return kInvalidArgument;
  arr = arrangementOf(client_->channels(dir == Vst::kInput));
  return kResultOk;
}

tresult PLUGIN_API Adapter::canProcessSampleSize(int32 size) {
  if (size == Vst::kSample32) return kResultTrue;
  return size == Vst::kSample64 && supports64_ ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API Adapter::getLatencySamples() {
  Lock lock(mainMutex_);
  if (!client_) return 0;
  reportedLatency_ = client_->latencySamples();
  latencyReported_ = true;
  return reportedLatency_;
}

tresult PLUGIN_API Adapter::setupProcessing(Vst::ProcessSetup& setup) {
  Lock lock(mainMutex_);
  if (!client_ || client_->isActive()) return kResultFalse;
  const bool usable =
      std::isfinite(setup.sampleRate) && setup.sampleRate > 0 && setup.maxSamplesPerBlock > 0 &&
      (setup.symbolicSampleSize == Vst::kSample32 || (setup.symbolicSampleSize == Vst::kSample64 && supports64_));
  if (!usable) return kResultFalse;
  setup_ = setup;
  // An offline render may take as long as it likes between blocks without resetting the amplifier.
  client_->setOffline(setup.processMode == Vst::kOffline);
  return kResultOk;
}

tresult PLUGIN_API Adapter::setActive(TBool state) {
  Lock lock(mainMutex_);
  if (!client_) return kResultFalse;
  if (!state) {
    client_->deactivate();
    serviceHost();
    return kResultOk;
  }
  const double rate = setup_.sampleRate;
  const auto maxFrames = static_cast<uint32_t>(setup_.maxSamplesPerBlock);
  if (!client_->isActive())
    block_.prepare(params_, client_->channels(true), maxFrames, client_->latencySamples(), rate, supports64_);
  if (!client_->activate(rate, 1, maxFrames)) return kResultFalse;
  latencyChanged();
  serviceHost();
  return kResultOk;
}

tresult PLUGIN_API Adapter::setProcessing(TBool state) {
  if (!client_ || !client_->isActive()) return kResultFalse;
  if (state) {
    block_.restart();
    return client_->startProcessing() ? kResultOk : kResultFalse;
  }
  client_->stopProcessing();
  return kResultOk;
}

tresult PLUGIN_API Adapter::process(Vst::ProcessData& data) {
  if (!client_) return kResultFalse;
  block_.process(*client_, data);
  if (block_.programRequested()) relay_.request();  // a preset loads on the main thread
  return kResultOk;
}

uint32 PLUGIN_API Adapter::getTailSamples() {
  return static_cast<uint32>(std::lround(TAIL_SECONDS * setup_.sampleRate));
}

}  // namespace r318vst3
