// The process callback: once per host block, parameters in, editor edits out, a rebuilt amplifier taken
// over, changes applied (stepped ones behind a short fade), input scaled, amplifiers run, output level,
// meters and idle state published. Everything here runs on the audio thread and allocates nothing in the
// steady state. Silent outputs are marked constant, and an idle instance tells the host it may sleep.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "plugin/AmpLink.h"
#include "plugin/Denormals.h"
#include "plugin/Extensions.h"

namespace r318 {

namespace {

constexpr double SILENT_INPUT = 1e-6;
constexpr double SILENT_OUTPUT = 3e-4;
constexpr double IDLE_SECONDS = 2.0;
constexpr double MIRROR_TOLERANCE = 1e-7;
constexpr int SWITCH_HOLD = 30;  // muted samples after the switch sample
// Stepped controls that change the circuit and are switched behind a fade (not 20, 25, 26).
constexpr int FADED_SWITCHES[] = {P_A_FAT, P_A_BRIGHT, P_CHANNEL, P_B_FAT, P_B_BRIGHT, P_INPUT_JACK,
                                  P_POWER_AMP, P_TAPER};

int64_t steadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double gainOf(const Plugin& p) { return std::pow(10.0, p.value(P_OUTPUT_LEVEL) / 20.0); }

void copyAppliedValues(Plugin& p) {
  for (int i = 0; i < NUM_PARAMS; ++i) p.appliedValues[i] = p.value(i);
}

void applyToBoth(Plugin& p) {
  copyAppliedValues(p);
  p.applyTo(p.amp[0], false);
  if (!p.amp1Stale) p.applyTo(p.amp[1], false);
}

// Per-block locals shared by the steps below.
struct Block {
  const clap_process_t* process;
  int frames;
  bool stereo;
  bool runAmp1 = false;
  bool checkMirror = false;
  int switchPoint = -1;
  double inputPeak = 0.0;
  double outputPeak = 0.0;
  float* s0 = nullptr;
  float* s1 = nullptr;
};

// A pause in the host's calls means a new start: the amplifier resets. The pause is measured on the host's
// steady sample time when it gives one, so a host that calls slowly but continuously (a bounce on a busy
// machine) never resets; on the wall clock only when it gives none; and never while it renders offline. Not
// while idle or counting down to idle, when the host was told it may stop calling (a host's sleep is no gap).
void gapCheck(Plugin& p, const Block& b) {
  const int64_t steady = b.process->steady_time;
  const int64_t due = p.nextSteadyTime;
  p.nextSteadyTime = steady >= 0 ? steady + b.frames : -1;
  const int64_t last = p.lastProcessTime;
  if (last == 0 || p.offline || p.idle || p.silentSamples > 0) return;
  double gap = 0.0;
  if (steady < 0)
    gap = (steadyNanos() - last) * 1e-9;
  else if (due >= 0)
    gap = (steady - due) / p.sampleRate;  // a count that runs backwards is no pause
  if (gap > std::max(3.0 * b.frames / p.sampleRate, 0.2)) p.resetRequested = true;
}

void resetAmplifiers(Plugin& p) {
  if (!p.prototype || !p.resetRequested.exchange(false)) return;
  assignAmp(*p.amp[0], *p.prototype);
  p.applyTo(p.amp[0], true);
  p.switchPending = false;
  p.fadeLength = p.fadePosition = p.fadeDirection = p.fadeHold = 0;
  copyAppliedValues(p);
  p.mirrorActive = p.amp1Stale = true;
  for (auto& d : p.delayLine) d.clear();
  p.silentSamples = 0;
  p.idle = false;
  p.outputGainTarget = gainOf(p);
  p.outputGain = -1.0;
}

bool steppedChangePending(const Plugin& p) {
  for (int id : FADED_SWITCHES)
    if (p.value(id) != p.appliedValues[id]) return true;
  return false;
}

void takeParameterChanges(Plugin& p) {
  if (!p.valuesChanged.exchange(false)) return;
  if (!p.switchPending) {
    if (p.fadeDirection == 0 && p.outputGain >= 0.0 && !p.idle && steppedChangePending(p)) {
      p.switchPending = true;
      startFade(p, -1, 0.003, 0);
    } else {
      applyToBoth(p);
    }
  }
  p.outputGainTarget = gainOf(p);
  p.silentSamples = 0;
  if (p.wantedOversampling() != p.activeOversampling) ask_main(p);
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

void stereoEconomy(Plugin& p, Block& b) {
  if (!b.stereo) {
    p.mirrorActive = p.amp1Stale = true;
  } else if (std::memcmp(b.s0, b.s1, sizeof(float) * b.frames) == 0) {
    b.runAmp1 = !p.mirrorActive;
    b.checkMirror = true;
  } else {
    p.mirrorActive = false;
    if (p.amp1Stale) {
      assignAmp(*p.amp[1], *p.amp[0]);
      p.delayLine[1] = p.delayLine[0];
      p.amp1Stale = false;
    }
    b.runAmp1 = true;
  }
}

double peakOf(const float* s, int n) {
  float peak = 0.0f;
  for (int i = 0; i < n; ++i) peak = std::max(peak, std::fabs(s[i]));
  return peak;
}

// Scales the loudest input of the playing so far to 1.0, the instrument level the amplifier expects; a spike
// that does not last leaves the reference where the playing put it.
void automaticReference(Plugin& p, Block& b) {
  InputReference& reference = p.inputReference;
  if (p.peakResetRequested.exchange(false)) {
    p.inputPeak = 0.0;
    reference.restart(0.0);
  }
  const double shared = p.inputPeak;
  if (shared != reference.settled()) reference.restart(shared);  // a state was loaded
  for (int i = 0; i < b.frames; ++i) {
    reference.listen(b.stereo ? std::fmax(std::fabs(b.s0[i]), std::fabs(b.s1[i])) : std::fabs(b.s0[i]));
    const double gain = reference.gain();
    b.s0[i] = static_cast<float>(b.s0[i] * gain);
    if (b.stereo) b.s1[i] = static_cast<float>(b.s1[i] * gain);
  }
  p.inputPeak = reference.settled();
}

// Two different channels run side by side where the host lends its thread pool, else one after the other.
void runRange(Plugin& p, const Block& b, int start, int n) {
  float* const s[2] = {b.s0 + start, b.s1 + start};
  if (b.runAmp1 && runChannelsOnHostPool(p, s, n)) return;
  const int channels = b.runAmp1 ? 2 : 1;
  for (int c = 0; c < channels; ++c) runChannel(p, c, s[c], n);
}

// Runs the block; a pending stepped change is applied where its fade-out ends.
void runAmplifiers(Plugin& p, Block& b) {
  if (!p.switchPending) {
    runRange(p, b, 0, b.frames);
    return;
  }
  int g = std::min(b.frames, p.fadeLength - p.fadePosition);
  if (g > 0) runRange(p, b, 0, g);
  if (g >= b.frames) return;
  g = std::max(g, 0);
  p.switchPending = false;
  applyToBoth(p);
  b.switchPoint = g;
  runRange(p, b, g, b.frames - g);
}

void mirror(Plugin& p, Block& b) {
  if (b.runAmp1 && b.checkMirror) {
    bool same = true;
    for (int i = 0; i < b.frames && same; ++i) same = std::fabs(b.s0[i] - b.s1[i]) <= MIRROR_TOLERANCE;
    if (same) p.mirrorActive = p.amp1Stale = true;
  }
  if (!b.runAmp1 && b.stereo) std::copy_n(b.s0, b.frames, b.s1);
}

// Raised-cosine weight of the running fade, advancing it by one sample.
double fadeWeight(Plugin& p) {
  const double w =
      p.fadePosition < p.fadeLength ? 0.5 - 0.5 * std::cos(M_PI * p.fadePosition / p.fadeLength) : 1.0;
  if (p.fadePosition < p.fadeLength) ++p.fadePosition;
  return w;
}

void outputGainAndFades(Plugin& p, Block& b) {
  double g = p.outputGain < 0.0 ? p.outputGainTarget : p.outputGain;
  const double c = 1.0 - std::exp(-1.0 / (0.02 * p.sampleRate));  // 20 ms glide
  for (int j = 0; j < b.frames; ++j) {
    g += (p.outputGainTarget - g) * c;
    double k;
    if (j == b.switchPoint) {
      startFade(p, +1, 0.004, SWITCH_HOLD);
      k = 0.0;
    } else if (p.fadeDirection == 0) {
      k = g;
    } else if (p.fadeHold > 0) {
      --p.fadeHold;
      k = 0.0;
    } else {
      const double w = fadeWeight(p);
      if (p.fadeDirection < 0) {
        k = (1.0 - w) * g;
      } else {
        k = w * g;
        if (p.fadePosition >= p.fadeLength) p.fadeDirection = 0;
      }
    }
    b.s0[j] = static_cast<float>(b.s0[j] * k);
    if (b.stereo) b.s1[j] = static_cast<float>(b.s1[j] * k);
  }
  p.outputGain = g;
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

void publishMeters(Plugin& p, const Block& b) {
  p.meterSamples += b.frames;
  if (p.meterSamples < p.sampleRate / 10.0) return;
  p.meterSamples = 0;
  double drive[NUM_METERS], other[NUM_METERS];
  takeMeters(*p.amp[0], drive);
  if (b.runAmp1) {
    takeMeters(*p.amp[1], other);
    for (int i = 0; i < NUM_METERS; ++i) drive[i] = std::max(drive[i], other[i]);
  }
  for (int i = 0; i < NUM_METERS; ++i) p.meters[i].exchange(drive[i]);
}

void detectIdle(Plugin& p, const Block& b) {
  if (b.inputPeak < SILENT_INPUT && b.outputPeak < SILENT_OUTPUT)
    p.silentSamples = p.workerBusy ? 0 : p.silentSamples + b.frames;
  else
    p.silentSamples = 0;
  if (p.silentSamples >= IDLE_SECONDS * p.sampleRate && !p.idle) {
    p.idle.exchange(true);
    p.cpuLoad.exchange(0.0);
    for (auto& m : p.meters) m.exchange(0.0);
  }
}

// What the host may do after this block: sleep once idle (until input or events come), stop calling a
// quiet output while counting down to idle, else carry on.
clap_process_status statusOf(const Plugin& p) {
  if (p.idle) return CLAP_PROCESS_SLEEP;
  return p.silentSamples > 0 ? CLAP_PROCESS_CONTINUE_IF_NOT_QUIET : CLAP_PROCESS_CONTINUE;
}

clap_process_status processBlock(Plugin& p, const clap_process_t* process) {
  apply_events(p, process->in_events);
  emit_gui(p, process->out_events);
  if (!p.amp[0] || process->audio_inputs_count == 0 || process->audio_outputs_count == 0 ||
      !process->audio_inputs || !process->audio_outputs) {
    zeroOut(process);
    return CLAP_PROCESS_CONTINUE;
  }
  const int frames = static_cast<int>(process->frames_count);
  if (frames <= 0) return CLAP_PROCESS_CONTINUE;
  if (p.scratch[0].size() < static_cast<std::size_t>(frames))
    for (auto& s : p.scratch) s.assign(static_cast<std::size_t>(frames) + 16, 0.0f);

  Block b{process, frames,
          process->audio_inputs[0].channel_count > 1 && process->audio_outputs[0].channel_count > 1};
  b.s0 = p.scratch[0].data();
  b.s1 = p.scratch[1].data();

  takeStandby(p);
  handOver(p);
  gapCheck(p, b);
  resetAmplifiers(p);
  takeParameterChanges(p);
  const int64_t started = steadyNanos();
  readInput(b);
  stereoEconomy(p, b);
  b.inputPeak = std::max(peakOf(b.s0, frames), peakOf(b.s1, frames));
  if (p.idle && b.inputPeak >= SILENT_INPUT) {
    p.idle.exchange(false);
    p.silentSamples = 0;
  }
  if (p.idle) {
    zeroBuffer(process->audio_outputs[0], process->frames_count);
    return CLAP_PROCESS_SLEEP;
  }
  if (p.value(P_INPUT_REFERENCE) < 0.5) automaticReference(p, b);
  runAmplifiers(p, b);
  mirror(p, b);
  const double elapsed = (steadyNanos() - started) * 1e-9;
  p.cpuLoad.exchange(0.9 * p.cpuLoad + 0.1 * elapsed / (frames / p.sampleRate));
  b.outputPeak = b.stereo ? std::max(peakOf(b.s0, frames), peakOf(b.s1, frames)) : peakOf(b.s0, frames);
  outputGainAndFades(p, b);
  writeOutput(b);
  markSilentChannels(b);
  publishMeters(p, b);
  detectIdle(p, b);
  return statusOf(p);
}

}  // namespace

void runChannel(Plugin& p, int c, float* buf, int n) {
  runAmp(*p.amp[c], buf, n);
  if (factorOf(*p.amp[c]) == 1) p.delayLine[c].run(buf, n);
}

void startFade(Plugin& p, int direction, double seconds, int hold) {
  p.fadeLength = std::max(1, static_cast<int>(std::lround(seconds * p.sampleRate)));
  p.fadePosition = 0;
  p.fadeHold = hold;
  p.fadeDirection = direction;
}

void DelayLine::run(float* buf, int n) noexcept {
  for (int i = 0; i < n; ++i) {
    const float out = ring[index];
    ring[index] = buf[i];
    buf[i] = out;
    index = index == LENGTH - 1 ? 0 : index + 1;
  }
}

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
  p.lastProcessTime = steadyNanos();
  return status;
}

}  // namespace r318
