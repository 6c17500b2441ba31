#pragma once
// The complete amplifier as the plug-in runs it: input scaling and limiting, the glide of the knobs, optional
// oversampling around the circuit core, the power stage, the loudspeaker model with its cross-fade, the stage
// meters, and recovery from a numerical blow-up. newAmp hands out settled amplifiers from a process-wide cache.
// init() allocates; process() and run1() do not (the glide moves the knobs in the compiled circuit in place).
#include <atomic>
#include <memory>

#include "amp/Core.h"
#include "amp/Oversampler.h"
#include "amp/Parts.h"
#include "amp/PowerStage.h"
#include "amp/Setting.h"
#include "amp/Speaker.h"

namespace r318 {

// The engine the plug-in module runs. Only the benchmark's twin of the module, built to time the reference
// engine through the whole plug-in, defines R318_REFERENCE_ENGINE.
#ifdef R318_REFERENCE_ENGINE
inline constexpr dk::Engine MODULE_ENGINE = dk::Engine::reference;
#else
inline constexpr dk::Engine MODULE_ENGINE = dk::Engine::fast;
#endif

// Peak holds, in this order.
enum AmpMeter : int { METER_INPUT, METER_CHANNEL_A, METER_CLIPPER, METER_FET, METER_EQ, METER_POWER, AMP_METERS };

class Amp {
 public:
  static constexpr int GLIDE_PERIOD = 64;        // host samples between glide steps
  static constexpr double GLIDE_TIME = 0.015;    // s, time constant of the glide
  static constexpr double SPEAKER_FADE = 0.02;   // s, full speaker cross-fade
  static constexpr double BLOW_UP = 10.0;        // |output| at which the amplifier recovers, at the least
  static constexpr double INPUT_LIMIT = 20.0;    // V
  static constexpr double DIGITAL_SCALE = 40.0;  // speaker-terminal volts per unit of output

  double rate = 0;  // host rate
  int os = 1;       // oversampling factor
  Core core;        // the running circuit at rate × os
  Parts parts;
  Setting setting;  // target; the core's setting glides towards its continuous fields
  bool valid = false;
  int glideCount = 0;
  double inputGain = 0.1;  // V per unit of input sample
  bool powerClip = true;
  bool speakerOn = false;
  double speakerMix = 0;  // state of the speaker cross-fade, 0..1
  PowerStage power;       // powerFilter, outputFilter, clipLimit, clipStart
  Speaker speaker;
  double meters[AMP_METERS] = {};
  Oversampler resampler;  // firLength, fir, poly, history, ring and their positions
  Core settled;           // core right after init and settle, for recovery
  int recoverHold = 0;
  double blowUp = BLOW_UP;  // |output| beyond anything the circuit can produce: a numerical blow-up

  // Builds and settles everything; the abort flag (may be null) cuts the settling short.
  void init(double rate, int os, Parts const& parts, Setting const& setting, std::atomic<bool> const* abort,
            dk::Engine engine = dk::Engine::fast);
  // n mono samples in place. [audio-thread] Allocates nothing with the fast engine, knobs gliding or not.
  void process(float* buf, int n);
  // One oversampled sample of the circuit and everything behind it.
  double run1(double x) noexcept;

  // Puts the speaker cross-fade at its end state.
  void finishSpeakerFade() noexcept { speakerMix = speakerOn ? 1.0 : 0.0; }

 private:
  double inputVolts(float sample) const noexcept;
  void glideStep();
  void designGuard();
  double guard(double y);
  void recover();
  void updateMeters(double const* o) noexcept;
  double speakerBlend(double terminals, double pressure) noexcept;
};

// A settled amplifier for (rate, os) with the default parts and setting, copied from a process-wide cache;
// null only when `abort` (may be null) became set while a new prototype was being built. [any thread]
// The reference engine is there for comparisons and benchmarks; the module runs the fast one.
std::unique_ptr<Amp> newAmp(double rate, int os, std::atomic<bool> const* abort, dk::Engine engine = MODULE_ENGINE);

}  // namespace r318
