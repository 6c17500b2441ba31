#pragma once
// The amplifier pair as the plug-in plays it, one amplifier per channel: the automatic input reference, stereo
// economy (a stereo input whose channels agree runs one amplifier and mirrors it), the latency ring that gives
// 1x the resampler's delay, the cabinet stage, the output level's glide, the fades around switches and around
// the hand-over of rebuilt amplifiers, the stage meters and the idle state. Host-free: the plug-in translates its
// host's buffers and events into these calls. prepare() and release() allocate and free; everything else is for the
// audio thread and allocates only where applyControls does, when no spare is ready (a switch or a reset rebuilds the
// circuit), or an amplifier does (a knob's glide).
#include <atomic>
#include <cstdint>
#include <memory>

#include "amp/Amp.h"
#include "amp/Cabinet.h"
#include "amp/Controls.h"
#include "amp/InputReference.h"
#include "amp/Meters.h"
#include "amp/Oversampler.h"

namespace r318 {

// Delays a 1x amplifier's output by the resampler's latency, so that every factor is heard at the same time.
struct LatencyRing {
  static constexpr int LENGTH = Oversampler::LATENCY;
  float ring[LENGTH] = {};
  int index = 0;
  void clear() noexcept { *this = LatencyRing{}; }
  // Each sample leaves as the one stored LENGTH samples earlier.
  void run(float* buf, int n) noexcept;
};

// Threads lent to run both channels' amplifiers side by side.
class ChannelPool {
 public:
  // Runs Rig::runChannel(c, buf[c], n) for c = 0 and 1 side by side; false when it ran nothing.
  virtual bool runBoth(float* const buf[2], int n) = 0;

 protected:
  ~ChannelPool() = default;
};

// Two amplifiers built away from the audio thread at one setting, for channel 0 and channel 1.
struct Spare {
  std::unique_ptr<Amp> amp[2];
  Spare* next = nullptr;  // link for whoever frees retired spares
};

// A spare at `controls`: a copy of the settled amplifier for (rate, factor) brought to `controls` at once, and
// its twin; null when `abort` (may be null) was seen. Exactly what the rig would build itself. [any non-audio
// thread] Allocates.
std::unique_ptr<Spare> buildSpare(double rate, int factor, Controls const& controls, std::atomic<bool> const* abort);

// Where the rig finds spares, so that a switch or a reset rebuilds no circuit on the audio thread.
// [audio-thread] All three are lock- and allocation-free.
class SpareSource {
 public:
  // Asks for a spare at `controls` and `factor`, in place of any earlier wish.
  virtual void request(Controls const& controls, int factor) noexcept = 0;
  // The spare built last, if one is ready, else null; with `wait`, once the last wish is built (an offline
  // render may wait, a real-time one never does).
  virtual Spare* take(bool wait) noexcept = 0;
  // Hands back a taken spare, with whatever amplifiers it holds now, to be freed away from the audio thread.
  virtual void retire(Spare* spare) noexcept = 0;

 protected:
  ~SpareSource() = default;
};

class Rig {
 public:
  static constexpr int LATENCY = Oversampler::LATENCY;  // host samples, at every factor
  static constexpr double SILENT_INPUT = 1e-6;
  static constexpr double SILENT_OUTPUT = 3e-4;
  static constexpr double IDLE_SECONDS = 2.0;  // of silence in and out before the rig sleeps
  static constexpr double MIRROR_TOLERANCE = 1e-7;
  static constexpr double SWITCH_FADE_OUT = 0.003;  // s
  static constexpr double SWITCH_FADE_IN = 0.004;   // s
  static constexpr int SWITCH_HOLD = 30;            // muted samples after the switch sample
  static constexpr double SWAP_FADE = 0.003;        // s, out and in around a hand-over
  static constexpr double OUTPUT_GLIDE = 0.02;      // s, time constant of the output level
  static constexpr int METER_READINGS = 10;         // per second
  static constexpr double SPARE_DELAY = 0.005;      // s, at the least, between a switch and its fade-out

  // [main-thread & !active] Both channels start as copies of `prototype`, which stays as the source of resets.
  void prepare(double rate, std::unique_ptr<Amp> prototype);
  void release() noexcept;
  bool ready() const noexcept { return amp_[0] != nullptr; }
  // Where resets and switches find their amplifiers ready-made; without one (or when it has none ready) the
  // rig builds them itself, to the same bits. [main-thread & !active]
  void useSpares(SpareSource* spares) noexcept { spares_ = spares; }
  // Whether a switch may wait for its spare within the call (offline), rather than across calls.
  void waitForSpares(bool wait) noexcept { waitForSpares_ = wait; }

  // --- the audio thread's, while active
  // Back to rest: both channels from the prototype, at `controls` at once, every fade and ring cleared.
  void reset(Controls const& controls);
  // New control values. A switch is played behind a fade-out, then applied; anything else applies at once. With
  // spares, a switch that changes the circuit starts its fade-out at the first block that begins SPARE_DELAY
  // or more after it, and the spare built meanwhile takes over at the switch point; the old sound plays on
  // until then. When the spare is late the rig builds the same itself, so the sound never depends on the
  // builder's timing (offline, it waits for the spare instead).
  void setControls(Controls const& controls);
  // Plays one block in place (`right` is used only when `stereo`); `rebuilding` keeps the rig awake. Returns
  // false when the rig sleeps: then nothing was played and the block must be silence.
  bool play(float* left, float* right, int frames, bool stereo, bool rebuilding, ChannelPool* pool);
  // Channel c's amplifier and latency ring over buf[0 .. n). [audio-thread, or a pool task for channel c]
  void runChannel(int c, float* buf, int n);

  // The automatic input reference: restarted from a peak (0 forgets the playing), and its settled peak.
  void restartReference(double peak) noexcept { reference_.restart(peak); }
  double referencePeak() const noexcept { return reference_.settled(); }

  // Hand-over of rebuilt amplifiers: a fade-out to wait for, then the exchange, which fades in.
  void fadeOutForSwap() noexcept { startFade(-1, SWAP_FADE, 0); }
  bool fadedOut() const noexcept { return fadeDirection_ < 0 && fadePosition_ >= fadeLength_; }
  // Exchanges channel 0's amplifier and the prototype with the given ones, clears the rings and fades in.
  void swapIn(std::unique_ptr<Amp>& amp, std::unique_ptr<Amp>& prototype) noexcept;
  // The same before anything was heard: no fade; the caller resets.
  void exchange(std::unique_ptr<Amp>& amp, std::unique_ptr<Amp>& prototype) noexcept;

  // The cabinet stage: a response heard from the start [main-thread & !active], one handed over while playing
  // (false: not taken yet, offer it again), and one no longer heard, to be freed away from the audio thread.
  void installCabinet(Cabinet* cabinet) noexcept { cabinet_.install(cabinet); }
  bool offerCabinet(Cabinet* cabinet) noexcept;
  Cabinet* takeRetiredCabinet() noexcept { return cabinet_.takeRetired(); }
  // Samples the cabinet rings on after the amplifiers fall silent.
  int cabinetTail() const noexcept { return cabinet_.tail(); }

  // Fresh stage drives METER_READINGS times a second, the louder channel's: true once per reading.
  bool takeMeters(double drive[STAGE_METERS]) noexcept;
  // The output's peak over the last reading, both channels, after the output level and the fades.
  double outputPeak() const noexcept { return outputReading_; }

  int factor() const noexcept { return amp_[0] ? amp_[0]->os : 1; }
  bool switchPending() const noexcept { return switchPending_; }
  bool idle() const noexcept { return idle_; }
  // Counting down to idle: the output has been silent since silentSamples() samples.
  int64_t silentSamples() const noexcept { return silentSamples_; }
  bool mirroring() const noexcept { return mirrorActive_; }
  int fadeDirection() const noexcept { return fadeDirection_; }
  Controls const& applied() const noexcept { return applied_; }
  Amp* amp(int c) noexcept { return amp_[c].get(); }

 private:
  struct Block;
  void startFade(int direction, double seconds, int hold) noexcept;
  void applyToBoth();
  void beginSwitch() noexcept;
  void requestSpare(Controls const& controls) noexcept;
  void switchOver();
  Spare* takeSpare(Setting const& setting) noexcept;
  Spare* buildLateSpare();
  void retire(Spare* spare) noexcept;
  void awaitSpare(int frames);
  void stereoEconomy(Block& b) noexcept;
  void listen(Block& b) noexcept;
  void runRange(Block const& b, int start, int n);
  void runAmplifiers(Block& b);
  void mirror(Block& b) noexcept;
  double fadeWeight() noexcept;
  void outputGainAndFades(Block& b) noexcept;
  void readMeters(Block const& b) noexcept;
  void detectIdle(Block const& b, bool rebuilding) noexcept;
  Controls heard(Controls c) const noexcept;
  void followCabinet();
  void runCabinet(Block const& b) noexcept;

  double rate_ = 48000.0;
  std::unique_ptr<Amp> amp_[2];
  std::unique_ptr<Amp> prototype_;  // settled source of resets
  SpareSource* spares_ = nullptr;
  bool waitForSpares_ = false;
  bool awaitingSpare_ = false;    // a switch waits for its spare before it fades out
  int64_t awaited_ = 0;           // samples it has waited
  Spare* switchSpare_ = nullptr;  // taken for the switch under way
  // Two amplifiers of this rate and factor, kept from the spare retired last: a spare that comes late is built
  // into them, since copies into buffers of the sizes they have take no fresh memory (which the first touch of
  // costs more than the copy, tens of milliseconds at 192 kHz).
  std::unique_ptr<Spare> reserve_;
  Controls requested_;  // of the last spare asked for
  Controls raw_;        // the latest controls as given
  Controls target_;     // the latest controls as the amplifiers play them (heard(raw_))
  Controls applied_;    // what the amplifiers play; differs from target_ while a switch fades
  InputReference reference_;
  bool switchPending_ = false;
  int fadeLength_ = 0;
  int fadePosition_ = 0;
  int fadeDirection_ = 0;  // -1 fading out, 0 none, +1 fading in
  int fadeHold_ = 0;       // muted samples before a fade-in starts
  double outputGainTarget_ = 1.0;
  double outputGain_ = -1.0;  // negative: the next block starts at the target
  bool mirrorActive_ = true;  // channel 1's output is a copy of channel 0's
  bool amp1Stale_ = true;     // amp_[1] must be copied from amp_[0] before it runs
  LatencyRing latency_[2];
  CabinetStage cabinet_;
  bool cabinetInTasks_ = false;  // the block's channels run the cabinet in their own tasks
  int64_t silentSamples_ = 0;
  bool idle_ = false;
  int meterSamples_ = 0;
  double drive_[STAGE_METERS] = {};
  OutputPeak outputPeak_;
  double outputReading_ = 0.0;
  bool metersFresh_ = false;
};

}  // namespace r318
