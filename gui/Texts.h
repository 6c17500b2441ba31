#pragma once
// Value texts of the editor: the lines under the lower knobs, the meter readings, the input-reference line and
// the help line of a panel knob.
#include <cstddef>

namespace r318gui {

// Text under lower knob j (0 INPUT, 1 OUTPUT, 2 REVERB TANK) for instrument level (mV), output level (dB) and
// tank nonlinearity.
void lowerKnobText(int j, double level, double gain, double tank, char* out, std::size_t size);

// Help line of panel knob k at value v, with the pot taper parameter and whether its pull switch is pulled.
void knobText(int k, double v, double taper, bool pulled, char* out, std::size_t size);

// Centre frequency (Hz) of the EQ for a knob value 0..10.
double eqCentreFrequency(double v);

// Reading of drive meter row `row` (0..5) for a drive `v`: per cent of clipping, watts for the power amp.
void meterText(int row, double v, char* out, std::size_t size);

// The output meter's peak reading in dBFS ("-6.2"), "-" while nothing plays.
void outputPeakText(bool processing, double peak, char* out, std::size_t size);

// The input-reference line under INPUT: the fixed 0 dBFS reference, or the peak heard (peakDb below -900: none).
void referenceText(bool fixedReference, double peakDb, char* out, std::size_t size);

}  // namespace r318gui
