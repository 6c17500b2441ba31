#pragma once
// The built-in loudspeaker model as an impulse response on the speaker terminals: what a loaded response takes
// the place of. The model is linear, so this response, convolved with the terminal voltage, is what the model
// plays; it is the level every loaded response is matched to, and what `r318 ir-export` writes.
#include <vector>

namespace r318 {

inline constexpr double SPEAKER_IMPULSE_SECONDS = 0.25;  // the model has died away below -120 dB by then

// The model at `rate` as a response on the terminals (the amplifier's output filter taken back out).
std::vector<double> speakerImpulse(double rate);

// The power gain of a response over the guitar band: the energy it passes of white noise band-passed to 80 Hz
// to 6 kHz, |H(f)|² averaged over steps of 25 Hz. The amplifier's output, distorted or bright, carries much of
// its loudness in the cone's 2 to 5 kHz break-up region, which this weighs as the ear hears it; an average over
// octaves instead left a darker response 3 dB quieter than the model on the demo riff, this one 0.7 dB.
double guitarBandGain(std::vector<double> const& response, double rate);

}  // namespace r318
