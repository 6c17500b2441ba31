#include "vst3/BlockProcessor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "face/ClapClient.h"

namespace r318vst3 {

using namespace Steinberg;
using r318face::AudioPort;

namespace {

int64_t steadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

template <class T>
T** channelsOf(Vst::AudioBusBuffers& bus);
template <>
float** channelsOf<float>(Vst::AudioBusBuffers& bus) {
  return bus.channelBuffers32;
}
template <>
double** channelsOf<double>(Vst::AudioBusBuffers& bus) {
  return bus.channelBuffers64;
}

template <class T>
void silence(Vst::AudioBusBuffers* buses, int32 count, uint32_t frames) {
  for (int32 b = 0; buses && b < count; ++b) {
    T** channels = channelsOf<T>(buses[b]);
    for (int32 c = 0; channels && c < buses[b].numChannels; ++c)
      if (channels[c]) std::fill(channels[c], channels[c] + frames, T(0));
  }
}

// Channel pointers from sample `from` on, null where the host gave none; at most AudioPort::MAX_CHANNELS.
template <class T>
uint32_t offsetChannels(T* const* channels, uint32_t count, uint32_t from, T** to) {
  count = std::min(count, AudioPort::MAX_CHANNELS);
  for (uint32_t c = 0; c < count; ++c) to[c] = channels && channels[c] ? channels[c] + from : nullptr;
  return count;
}

}  // namespace

void BlockProcessor::prepare(const ParamTable& params, uint32_t inputChannels, uint32_t maxFrames, uint32_t latency,
                             double sampleRate, bool with64Bits) {
  params_ = &params;
  maxFrames_ = std::max<uint32_t>(maxFrames, 1);
  with64Bits_ = with64Bits;
  events_.reserve(MAX_EVENTS);
  sent_.reserve(1024);  // an editor sends a few events per mouse move; a block's worth never comes near
  editorEvents_.reserve(1024);
  inPort_.prepare(maxFrames_);
  outPort_.prepare(maxFrames_);
  fade_.prepare(std::max<uint32_t>(inputChannels, 2), maxFrames_, latency, sampleRate);
  if (bypassed_) {
    fade_.set(true, 0);
    fade_.reset();
  }
  editorHolds_.assign(static_cast<std::size_t>(params.count()), 0);
  bypassAt_ = -1;
}

void BlockProcessor::restart() noexcept { fade_.reset(); }

void BlockProcessor::process(r318face::ClapClient& client, Vst::ProcessData& data) noexcept {
  const uint32_t frames = data.numSamples > 0 ? static_cast<uint32_t>(data.numSamples) : 0;
  const bool is64 = data.symbolicSampleSize == Vst::kSample64;
  if (!params_ || !client.isActive() || (is64 && !with64Bits_)) {
    // Before activation, or in a sample size the plug-in never offered: silence, and nothing else.
    if (is64)
      silence<double>(data.outputs, data.numOutputs, frames);
    else
      silence<float>(data.outputs, data.numOutputs, frames);
  } else {
    events_.clear();
    takeChanges(data.inputParameterChanges, frames);
    // The host's continuous sample time is the plug-in's steady clock; without one it measures pauses itself.
    const Vst::ProcessContext* context = data.processContext;
    const bool hostTime = context && (context->state & Vst::ProcessContext::kContTimeValid);
    steadyTime_ = hostTime && context->continousTimeSamples >= 0 ? context->continousTimeSamples : -1;
    if (is64)
      run<double>(client, data, frames);
    else
      run<float>(client, data, frames);
    forwardEditorEvents();
    bypassed_ = fade_.bypassed();
  }
  lastProcess_ = steadyNanos();
}

void BlockProcessor::takeChanges(Vst::IParameterChanges* changes, uint32_t frames) noexcept {
  const int request = bypassRequest_.exchange(-1);
  if (request >= 0) {
    bypassTo_ = request == 1;
    bypassAt_ = 0;
  }
  if (!changes) return;
  const int32 last = frames > 0 ? static_cast<int32>(frames - 1) : 0;
  const int32 queues = changes->getParameterCount();
  for (int32 q = 0; q < queues; ++q) {
    Vst::IParamValueQueue* queue = changes->getParameterData(q);
    if (!queue) continue;
    const int32 index = params_->indexOf(queue->getParameterId());
    const int32 points = queue->getPointCount();
    if (index < 0 || points <= 0) continue;  // a parameter the plug-in does not have
    const ParamEntry& entry = *params_->at(index);
    if (editorHolds_[index]) continue;  // the host echoing what the editor is doing right now
    if (entry.isProgramChange()) {
      int32 offset = 0;
      Vst::ParamValue value = 0.0;
      if (queue->getPoint(points - 1, offset, value) == kResultOk && !std::isnan(value))
        programRequest_ = static_cast<int>(ParamTable::toPlain(entry, value));
      continue;
    }
    // Short of room, a queue keeps its last point: where the parameter ends up matters most.
    const int32 room = static_cast<int32>(events_.capacity() - events_.size());
    for (int32 k = entry.isBypass() || points > room ? points - 1 : 0; k < points; ++k) {
      int32 offset = 0;
      Vst::ParamValue value = 0.0;
      if (queue->getPoint(k, offset, value) != kResultOk || std::isnan(value)) continue;
      offset = std::clamp(offset, 0, last);
      if (entry.isBypass()) {
        bypassTo_ = value >= 0.5;
        bypassAt_ = offset;
      } else {
        events_.push(entry.id, ParamTable::toPlain(entry, value), static_cast<uint32_t>(offset));
      }
    }
  }
}

template <class T>
void BlockProcessor::run(r318face::ClapClient& client, Vst::ProcessData& data, uint32_t frames) noexcept {
  T* const* in = nullptr;
  T* const* out = nullptr;
  uint32_t inChannels = 0, outChannels = 0;
  if (data.numInputs > 0 && data.inputs) {
    in = channelsOf<T>(data.inputs[0]);
    inChannels = static_cast<uint32_t>(std::max<int32>(data.inputs[0].numChannels, 0));
  }
  if (data.numOutputs > 0 && data.outputs) {
    out = channelsOf<T>(data.outputs[0]);
    outChannels = static_cast<uint32_t>(std::max<int32>(data.outputs[0].numChannels, 0));
  }
  // A block of no frames still carries parameter changes: one empty piece.
  uint32_t from = 0;
  do {
    const uint32_t n = std::min(maxFrames_, frames - from);
    events_.window(from, from + std::max<uint32_t>(n, 1));
    if (bypassAt_ >= from && bypassAt_ < from + std::max<uint32_t>(n, 1)) {
      fade_.set(bypassTo_, static_cast<uint32_t>(bypassAt_ - from));
      bypassAt_ = -1;
    }
    runPiece(client, in, inChannels, out, outChannels, from, n);
    from += n;
  } while (from < frames);
}

template <class T>
void BlockProcessor::runPiece(r318face::ClapClient& client, T* const* in, uint32_t inChannels, T* const* out,
                              uint32_t outChannels, uint32_t from, uint32_t frames) noexcept {
  T* inAt[AudioPort::MAX_CHANNELS];
  T* outAt[AudioPort::MAX_CHANNELS];
  inChannels = offsetChannels(in, inChannels, from, inAt);
  outChannels = offsetChannels(out, outChannels, from, outAt);
  // Before the plug-in runs: with in-place buffers it overwrites the input the dry path needs.
  fade_.takeInput(inAt, inChannels, frames);
  // Fully bypassed, the plug-in hears silence: it rests (and falls idle) instead of working unheard.
  const bool rest = fade_.wetSilent();
  const clap_audio_buffer_t& input = inPort_.wrap(rest ? nullptr : in, inChannels, from);
  clap_audio_buffer_t& output = outPort_.wrap(out, outChannels, from);
  clap_process_t p{};
  p.steady_time = steadyTime_ >= 0 ? steadyTime_ + from : -1;
  p.frames_count = frames;
  p.transport = nullptr;
  p.audio_inputs = &input;
  p.audio_outputs = &output;
  p.audio_inputs_count = 1;
  p.audio_outputs_count = 1;
  p.in_events = events_.clap();
  p.out_events = sent_.clap();
  if (client.process(p) == CLAP_PROCESS_ERROR)
    for (uint32_t c = 0; c < outChannels; ++c)
      if (outAt[c]) std::fill(outAt[c], outAt[c] + frames, T(0));
  fade_.mix(outAt, outChannels, frames);
}

void BlockProcessor::forwardEditorEvents() noexcept {
  for (uint32_t i = 0; i < sent_.size(); ++i) {
    const r318face::ParamEvent& e = sent_[i];
    const int32 index = params_->indexOf(e.id);
    if (index >= 0 && e.kind != r318face::ParamEvent::VALUE)
      editorHolds_[index] = e.kind == r318face::ParamEvent::GESTURE_BEGIN;
    editorEvents_.push(e);  // a full ring drops it: the host misses one editor event, nothing else breaks
  }
  sent_.clear();
}

}  // namespace r318vst3
