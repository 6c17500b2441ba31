#pragma once
// The response curves of the editor's plot: the small-signal transfer of a private copy of the amplifier
// core (the plot core), built once per sample rate on a background thread and evaluated on the main thread.
#include <vector>

namespace r318 {
struct Plugin;
struct Core;
struct Setting;
}  // namespace r318

namespace r318gui {

constexpr int PLOT_POINTS = 120;

// Frequency of plot point i: 20 Hz to 20 kHz, equally spaced on a log scale.
double plotFrequency(int i);

// [main-thread] Fills both curves (dB re 1 kHz) or empties both while no plot core for the current rate exists;
// in that case it starts the plot thread that builds one.
void curves(r318::Plugin& p, std::vector<double>& now, std::vector<double>& ref);

// [main-thread] Starts the thread that builds a settled plot core for `rate`; false when it cannot be started.
bool startPlotJob(r318::Plugin& p, double rate);

// The setting the reference curve is drawn for: knobs at mid travel, EQ flat, no reverb, no pulls, channel A;
// the input jack and the pot taper follow the plug-in's.
r318::Setting referenceSetting(const r318::Plugin& p);

// Magnitude from the instrument input to the speaker terminals (or the sound pressure) of a core at its
// current operating point, in arbitrary but fixed units.
double coreMagnitude(const r318::Core& core, double f, bool speaker);

}  // namespace r318gui
