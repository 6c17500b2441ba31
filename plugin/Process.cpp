// The process callback: once per host block, parameters in, editor edits out, a rebuilt amplifier taken
// over, the host's buffers into the rig and back out, meters and idle state published. Everything here runs on
// the audio thread and allocates nothing in the steady state. Silent outputs are marked constant, and an idle
// instance tells the host it may sleep.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "amp/Controls.h"
#include "amp/InputReference.h"
#include "amp/Rig.h"
#include "plugin/Denormals.h"
#include "plugin/Extensions.h"
#include "plugin/Plugin.h"

namespace r318 {

namespace {

int64_t steadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Per-block locals shared by the steps below.
struct Block {
  const clap_process_t* process;
  int frames;
  bool stereo;
  float* s0 = nullptr;
  float* s1 = nullptr;
};

// A pause in the host's calls means a new start: the amplifier resets. The pause is measured on the host's
// steady sample time when it gives one, so a host that calls slowly but continuously (a bounce on a busy
// machine) never resets; on the wall clock only when it gives none; and never while it renders offline. Not
// while idle or counting down to idle, when the host was told it may stop calling (a host's sleep is no gap).
void gapCheck(Plugin& p, const Block& b) {
  const int64_t steady = b.process->steady_time;
  const int64_t due = p.audio.nextSteadyTime;
  p.audio.nextSteadyTime = steady >= 0 ? steady + b.frames : -1;
  const int64_t last = p.shared.lastProcessTime;
  if (last == 0 || p.shared.offline || p.audio.rig->idle() || p.audio.rig->silentSamples() > 0) return;
  double gap = 0.0;
  if (steady < 0)
    gap = (steadyNanos() - last) * 1e-9;
  else if (due >= 0)
    gap = (steady - due) / p.sampleRate;  // a count that runs backwards is no pause
  if (gap > std::max(3.0 * b.frames / p.sampleRate, 0.2)) p.shared.resetRequested = true;
}

void resetAmplifiers(Plugin& p) {
  if (!p.shared.resetRequested.exchange(false)) return;
  p.audio.rig->reset(p.controls());
  p.shared.idle = false;
}

void takeParameterChanges(Plugin& p) {
  if (!p.shared.valuesChanged.exchange(false)) return;
  p.audio.rig->setControls(p.controls());
  if (p.wantedOversampling() != p.shared.activeOversampling) ask_main(p);
}

// The editor's reset of the automatic reference, and a peak a loaded state brought.
void shareInputPeak(Plugin& p) {
  if (p.shared.peakResetRequested.exchange(false)) {
    p.shared.inputPeak = 0.0;
    p.audio.rig->restartReference(0.0);
  }
  const double shared = p.shared.inputPeak;
  if (shared != p.audio.rig->referencePeak()) p.audio.rig->restartReference(shared);
}

// Garbage (NaN, infinities, samples beyond 1000 times full scale) becomes silence here, before anything hears
// it: a dropout, not a click at the instrument level.
template <class T>
float playable(T sample) {
  return InputReference::isGarbage(sample) ? 0.0f : static_cast<float>(sample);
}

template <class T>
void readChannels(const T* const* data, uint32_t channels, Block& b) {
  const T* c0 = channels > 0 ? data[0] : nullptr;
  const T* c1 = channels > 1 ? data[1] : c0;
  for (int i = 0; i < b.frames; ++i) {
    b.s0[i] = c0 ? playable(c0[i]) : 0.0f;
    b.s1[i] = c1 ? playable(c1[i]) : 0.0f;
  }
}

void readInput(Block& b) {
  const clap_audio_buffer_t& in = b.process->audio_inputs[0];
  if (in.data32)
    readChannels(in.data32, in.channel_count, b);
  else if (in.data64)
    readChannels(in.data64, in.channel_count, b);
  else
    readChannels<float>(nullptr, 0, b);
}

template <class T>
void writeChannels(T* const* data, uint32_t channels, const Block& b) {
  for (uint32_t k = 0; k < channels; ++k) {
    if (!data[k]) continue;
    const float* src = k == 1 && b.stereo ? b.s1 : b.s0;
    for (int i = 0; i < b.frames; ++i) data[k][i] = static_cast<T>(src[i]);
  }
}

void writeOutput(const Block& b) {
  const clap_audio_buffer_t& out = b.process->audio_outputs[0];
  if (out.data32)
    writeChannels(out.data32, out.channel_count, b);
  else if (out.data64)
    writeChannels(out.data64, out.channel_count, b);
}

bool allZero(const float* s, int n) {
  for (int i = 0; i < n; ++i)
    if (s[i] != 0.0f) return false;
  return true;
}

// Marks the output channels that are silent throughout, so that hosts may skip them (bit k: channel k).
void markSilentChannels(const Block& b) {
  clap_audio_buffer_t& out = b.process->audio_outputs[0];
  const bool zero[2] = {allZero(b.s0, b.frames), b.stereo && allZero(b.s1, b.frames)};
  uint64_t mask = 0;
  for (uint32_t k = 0; k < std::min<uint32_t>(out.channel_count, 64); ++k)
    if (zero[k == 1 && b.stereo ? 1 : 0]) mask |= uint64_t{1} << k;
  out.constant_mask = mask;
}

// Zeros `frames` samples of every channel of `out`, 32-bit when present, else 64-bit, and marks them constant.
void zeroBuffer(clap_audio_buffer_t& out, uint32_t frames) {
  for (uint32_t c = 0; c < out.channel_count; ++c) {
    if (out.data32) {
      if (out.data32[c]) std::fill_n(out.data32[c], frames, 0.0f);
    } else if (out.data64 && out.data64[c]) {
      std::fill_n(out.data64[c], frames, 0.0);
    }
  }
  out.constant_mask = out.channel_count >= 64 ? ~uint64_t{0} : (uint64_t{1} << out.channel_count) - 1;
}

// The host's thread pool as the rig's channel pool.
struct HostPool final : ChannelPool {
  Plugin& p;
  explicit HostPool(Plugin& plugin) : p(plugin) {}
  bool runBoth(float* const buf[2], int n) override { return runChannelsOnHostPool(p, buf, n); }
};

// The rig's meters, its load and its idle state, for the editor and the host.
void publish(Plugin& p, double seconds, int frames, bool wasIdle) {
  p.shared.cpuLoad.exchange(0.9 * p.shared.cpuLoad + 0.1 * seconds / (frames / p.sampleRate));
  double drive[NUM_METERS];
  if (p.audio.rig->takeMeters(drive)) {
    for (int i = 0; i < NUM_METERS; ++i) p.shared.meters[i].exchange(drive[i]);
    p.shared.outputPeak.exchange(p.audio.rig->outputPeak());
  }
  if (p.audio.rig->idle() && !wasIdle) {
    p.shared.idle.exchange(true);
    p.shared.cpuLoad.exchange(0.0);
    for (auto& m : p.shared.meters) m.exchange(0.0);
    p.shared.outputPeak.exchange(0.0);
  }
}

// What the host may do after this block: sleep once idle (until input or events come), stop calling a
// quiet output while counting down to idle, else carry on.
clap_process_status statusOf(const Rig& rig) {
  if (rig.idle()) return CLAP_PROCESS_SLEEP;
  return rig.silentSamples() > 0 ? CLAP_PROCESS_CONTINUE_IF_NOT_QUIET : CLAP_PROCESS_CONTINUE;
}

clap_process_status processBlock(Plugin& p, const clap_process_t* process) {
  apply_events(p, process->in_events);
  emit_gui(p, process->out_events);
  if (!p.audio.rig->ready() || process->audio_inputs_count == 0 || process->audio_outputs_count == 0 ||
      !process->audio_inputs || !process->audio_outputs) {
    zeroOut(process);
    return CLAP_PROCESS_CONTINUE;
  }
  const int frames = static_cast<int>(process->frames_count);
  if (frames <= 0) return CLAP_PROCESS_CONTINUE;
  if (p.audio.scratch[0].size() < static_cast<std::size_t>(frames))
    for (auto& s : p.audio.scratch) s.assign(static_cast<std::size_t>(frames) + 16, 0.0f);

  Block b{process, frames, process->audio_inputs[0].channel_count > 1 && process->audio_outputs[0].channel_count > 1};
  b.s0 = p.audio.scratch[0].data();
  b.s1 = p.audio.scratch[1].data();

  p.audio.rig->waitForSpares(
      p.shared.offline);  // an offline render waits for a switch's spare, so it renders alike every time
  takeStandby(p);
  handOver(p);
  exchangeCabinets(p);
  gapCheck(p, b);
  resetAmplifiers(p);
  takeParameterChanges(p);
  shareInputPeak(p);
  const int64_t started = steadyNanos();
  readInput(b);
  const bool wasIdle = p.audio.rig->idle();
  HostPool pool(p);
  if (!p.audio.rig->play(b.s0, b.s1, frames, b.stereo, p.rebuild.workerBusy, &pool)) {
    zeroBuffer(process->audio_outputs[0], process->frames_count);
    return CLAP_PROCESS_SLEEP;
  }
  if (wasIdle) p.shared.idle.exchange(false);
  p.shared.inputPeak = p.audio.rig->referencePeak();
  writeOutput(b);
  markSilentChannels(b);
  publish(p, (steadyNanos() - started) * 1e-9, frames, wasIdle);
  return statusOf(*p.audio.rig);
}

}  // namespace

void zeroOut(const clap_process_t* process) {
  if (!process->audio_outputs) return;
  for (uint32_t b = 0; b < process->audio_outputs_count; ++b)
    zeroBuffer(process->audio_outputs[b], process->frames_count);
}

// [audio-thread & active]
clap_process_status pl_process(const clap_plugin_t* plugin, const clap_process_t* process) {
  if (!process) return CLAP_PROCESS_CONTINUE;
  Plugin& p = *Plugin::from(plugin);
  DenormalGuard guard;
  clap_process_status status = CLAP_PROCESS_CONTINUE;
  try {
    status = processBlock(p, process);
  } catch (...) {
    zeroOut(process);
  }
  p.shared.lastProcessTime = steadyNanos();
  return status;
}

}  // namespace r318
