#include "tools/r318/LivePlugin.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace r318cli {
namespace {

using Clock = std::chrono::steady_clock;

// How long a stop waits for the audio thread before it concludes that the thread has stopped calling.
constexpr double STOP_WAIT_SECONDS = 0.5;
constexpr int STOP_WAIT_BLOCKS = 4;

void silence(float* left, float* right, uint32_t frames) noexcept {
  std::fill(left, left + frames, 0.0f);
  std::fill(right, right + frames, 0.0f);
}

// Replaces NaN and infinite samples by 0; returns how many there were.
int64_t scrub(float* samples, uint32_t frames) noexcept {
  int64_t count = 0;
  for (uint32_t i = 0; i < frames; ++i) {
    if (std::isfinite(samples[i])) continue;
    samples[i] = 0.0f;
    ++count;
  }
  return count;
}

}  // namespace

void LivePlugin::start(double rate, uint32_t maxFrames) {
  if (active()) return;
  session_.configurePorts(1, 2);
  r318host::Instance& instance = session_.instance();
  if (!instance.activate(rate, 1, maxFrames))
    throw CliError("the plug-in refused to start at " + std::to_string(std::lround(rate)) + " Hz with blocks of " +
                   std::to_string(maxFrames) + " frames");
  rate_ = rate;
  maxFrames_ = maxFrames;
  latency_ = instance.latency ? instance.latency->get(instance.plugin()) : 0;
  input_.assign(maxFrames, 0.0f);
  refused_ = false;
  oversized_ = 0;
  phase_.store(Starting);
}

void LivePlugin::stop() {
  if (!active()) return;
  phase_.store(Stopping);
  awaitStopped();
  session_.instance().deactivate();
  phase_.store(Inactive);
}

bool LivePlugin::follow(double serverRate, uint32_t serverFrames) {
  uint32_t const seen = oversized_.load();
  if (!active() || (serverRate == rate_ && serverFrames == maxFrames_ && seen == 0)) return false;
  stop();
  start(serverRate, std::max(serverFrames, seen));
  return true;
}

void LivePlugin::awaitStopped() {
  double const wait = std::max(STOP_WAIT_SECONDS, STOP_WAIT_BLOCKS * maxFrames_ / rate_);
  auto const deadline = Clock::now() + std::chrono::duration<double>(wait);
  while (phase_.load() != Stopped) {
    if (Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    int expected = Stopping;
    if (phase_.compare_exchange_strong(expected, Stopped)) {
      // The audio thread has stopped calling. A call that began before the exchange may still be inside;
      // once it has left, no further call touches the plug-in and processing ends from here.
      while (inCallback_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (processing_.exchange(false)) session_.instance().stopProcessing();
    }
  }
}

void LivePlugin::process(const float* in, float* left, float* right, uint32_t frames) noexcept {
  // Announced before the phase is read: a stop from the main thread either is seen here, or sees this call.
  inCallback_.store(true);
  int phase = phase_.load();
  if (phase == Starting) startProcessing(phase);
  if (phase == Running && frames <= maxFrames_) {
    run(in, left, right, frames);
  } else {
    silence(left, right, frames);
    if (phase == Running) oversized_.store(frames);
  }
  if (phase == Stopping) {
    if (processing_.exchange(false)) session_.instance().stopProcessing();
    phase_.store(Stopped);
  }
  inCallback_.store(false);
}

void LivePlugin::startProcessing(int& phase) noexcept {
  bool const started = session_.instance().startProcessing();
  processing_.store(started);
  refused_.store(!started);
  // A stop requested meanwhile wins: the phase stays Stopping and this call carries it out.
  int const next = started ? Running : Stopped;
  int expected = Starting;
  phase = phase_.compare_exchange_strong(expected, next) ? next : expected;
}

void LivePlugin::run(const float* in, float* left, float* right, uint32_t frames) noexcept {
  float* input = input_.data();
  std::copy(in, in + frames, input);
  int64_t nonFinite = scrub(input, frames);

  float* outputs[2] = {left, right};
  clap_audio_buffer_t inBuffer{}, outBuffer{};
  inBuffer.data32 = &input;
  inBuffer.channel_count = 1;
  outBuffer.data32 = outputs;
  outBuffer.channel_count = 2;
  clap_process_t p{};
  p.steady_time = steadyTime_;
  p.frames_count = frames;
  p.audio_inputs = &inBuffer;
  p.audio_outputs = &outBuffer;
  p.audio_inputs_count = 1;
  p.audio_outputs_count = 1;
  p.in_events = r318host::emptyInputEvents();
  p.out_events = r318host::discardingOutputEvents();
  steadyTime_ += frames;

  // A plug-in that answers "sleep" is called all the same: live input may start in any block.
  const clap_plugin_t* plugin = session_.instance().plugin();
  if (plugin->process(plugin, &p) == CLAP_PROCESS_ERROR) silence(left, right, frames);
  nonFinite += scrub(left, frames) + scrub(right, frames);
  if (nonFinite) nonFinite_.fetch_add(nonFinite);
}

}  // namespace r318cli
