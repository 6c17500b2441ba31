#pragma once
// The built-in loudspeaker model as an impulse response on the speaker terminals: what a loaded response takes
// the place of. The model is linear, so this response, convolved with the terminal voltage, is what the model
// plays; it is the level every loaded response is matched to, and what `r318 ir-export` writes.
#include <vector>

namespace r318 {

inline constexpr double SPEAKER_IMPULSE_SECONDS = 0.25;  // the model has died away below -120 dB by then

// The model at `rate` as a response on the terminals (the amplifier's output filter taken back out).
std::vector<double> speakerImpulse(double rate);

// The power gain of a response over the guitar band: |H(f)|² averaged over 1/12-octave steps from 80 Hz to
// 6 kHz, each octave weighing the same, as a guitar's notes and harmonics spread.
double guitarBandGain(std::vector<double> const& response, double rate);

}  // namespace r318
