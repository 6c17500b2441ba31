#pragma once
// The small-signal response of the amplifier: the circuit linearised at its operating point, then the power
// amplifier's feedback network and output coupling, which the circuit's netlist leaves out, and on request
// the cabinet; as the amplifier plays it at a host rate and oversampling factor, or as the continuous-time
// circuit. Applies settings and allocates: main-thread or background work, never per sample.
#include <vector>

#include "amp/Core.h"
#include "amp/Oversampler.h"
#include "amp/Setting.h"

namespace r318 {

// Magnitude from the instrument input to the speaker terminals, or to the sound pressure with `speaker`, of a
// core at its present operating point, in arbitrary but fixed units.
double responseMagnitude(Core const& core, double f, bool speaker);

// How the amplifier runs: the host rate and the oversampling factor. A rate of 0 stands for the continuous-time
// circuit.
struct Running {
  double rate = 0;
  int os = 1;
};

// The frequency at which the continuous-time response equals what a system discretised with trapezoidal
// companions (the circuit) or the bilinear transform without pre-warping (the power stage) gives at f, run
// at fs: (fs / π)·tan(π·f / fs). Below fs / 2.
double warpedFrequency(double f, double fs);

// The resampling round trip at os > 1 as a gain at host frequency f: interpolation, the power stage's pair mean
// (first-order antialiasing, cos(π·f / fs)) and the decimation filter, whose passband takes that back; 1 at os 1.
class ResamplingResponse {
 public:
  explicit ResamplingResponse(int os);
  double magnitude(double f, double rate) const;

 private:
  int os_;
  Oversampler::Taps interpolation_, decimation_;
};

// Applies `setting` to `core` and fills curve[i] with the level at frequencies[i] in dB re 1 kHz, no lower
// than -240 dB: of the continuous-time circuit, or as `running` plays it (the cabinet model is taken as its
// analog response either way).
void responseCurve(Core& core, Setting const& setting, bool speaker, std::vector<double> const& frequencies,
                   std::vector<double>& curve, Running running = {});

// The setting a response is compared with: knobs at mid travel, EQ flat, no reverb, no pulls; the channel,
// the input jack and the pot taper as in `played`.
Setting referenceSetting(Setting const& played);

}  // namespace r318
