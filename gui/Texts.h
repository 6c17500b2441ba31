#pragma once
// Value texts of the editor: the lines under the lower knobs and the help line of a panel knob.
#include <cstddef>

namespace r318gui {

// Text under lower knob j (0 INPUT, 1 OUTPUT, 2 REVERB TANK) for instrument level (mV), output level (dB) and
// tank nonlinearity.
void lowerKnobText(int j, double level, double gain, double tank, char* out, std::size_t size);

// Help line of panel knob k at value v, with the pot taper parameter and whether its pull switch is pulled.
void knobText(int k, double v, double taper, bool pulled, char* out, std::size_t size);

// Centre frequency (Hz) of the EQ for a knob value 0..10.
double eqCentreFrequency(double v);

}  // namespace r318gui
