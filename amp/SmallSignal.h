#pragma once
// The small-signal response of the amplifier: the circuit linearised at its operating point, then the power
// amplifier's feedback network and output coupling, which the circuit's netlist leaves out, and on request
// the cabinet. Applies settings and allocates: main-thread or background work, never per sample.
#include <vector>

#include "amp/Core.h"
#include "amp/Setting.h"

namespace r318 {

// Magnitude from the instrument input to the speaker terminals, or to the sound pressure with `speaker`, of a
// core at its present operating point, in arbitrary but fixed units.
double responseMagnitude(Core const& core, double f, bool speaker);

// Applies `setting` to `core` and fills curve[i] with the level at frequencies[i] in dB re 1 kHz, no lower
// than -240 dB.
void responseCurve(Core& core, Setting const& setting, bool speaker, std::vector<double> const& frequencies,
                   std::vector<double>& curve);

// The setting a response is compared with: knobs at mid travel, EQ flat, no reverb, no pulls, channel A; the
// input jack and the pot taper as in `played`.
Setting referenceSetting(Setting const& played);

}  // namespace r318
