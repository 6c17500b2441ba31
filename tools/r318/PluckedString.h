#pragma once
// A plucked guitar string after the extended Karplus-Strong model: a delay loop tuned to the pitch with a
// fractional all-pass, a loss filter that sets the decay, a noise pluck shaped by the picking position, and a
// fast damping when the note is released. Palm-muted notes lose their energy within a few tenths of a second.
#include <cstdint>
#include <vector>

namespace r318cli {

struct Pluck {
  double start = 0;     // seconds
  double length = 0;    // seconds until the fretting hand releases the string
  double midi = 40;     // pitch as a MIDI note number (40 is the low E string)
  double velocity = 1;  // 0..1
  bool palmMute = false;
};

// Adds the string's output for one pluck into `out` (mono, at `rate`); samples past the end are dropped.
// `seed` makes the pluck noise reproducible.
void addPluck(const Pluck& pluck, int rate, uint32_t seed, std::vector<float>& out);

// The magnetic pickup and cable as a DI box hears them: a DC blocker and a resonant low-pass near 3.5 kHz.
void applyPickup(std::vector<float>& signal, int rate);

}  // namespace r318cli
