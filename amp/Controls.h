#pragma once
// The panel as the player sets it: every control by name, in its own units (knobs 0..10, switches 0 or 1), and
// the rules that bring a change of them onto a running amplifier: switches rebuild the circuit at once and are
// played behind a fade, knobs glide, the tank's strength alone touches only the tank.
// Everything here is allocation-free except applyControls, which rebuilds the circuit for a switch.
#include <cmath>

#include "amp/Setting.h"

namespace r318 {

class Amp;

struct Controls {
  double volumeA = 5, trebleA = 5, middleA = 5, bassA = 5;
  double fatA = 0, brightA = 0;
  double channel = 0;  // 0 A, 1 B
  double gainB = 5, masterB = 5, trebleB = 5, middleB = 5, bassB = 5;
  double fatB = 0, brightB = 0;
  double eqLevel = 0;  // -5..5
  double eqQ = 5, eqFreq = 5;
  double inputJack = 0;          // 0 high, 1 low
  double powerAmp = 1;           // 0 linear, 1 clipping
  double instrumentLevel = 100;  // mV peak of the loudest playing
  double oversampling = 1;       // 0, 1, 2: 1x, 2x, 4x
  double outputLevel = 0;        // dB
  double taper = 0;              // 0, 1, 2: see Taper
  double reverb = 0;
  double tankNonlinearity = 5;  // 0 linear
  double inputReference = 0;    // 0 automatic, 1 fixed at full scale
  double speaker = 0;
  double response = 1;       // a loaded cabinet response plays in place of the loudspeaker
  double responseLevel = 0;  // dB, the response's trim

  bool operator==(Controls const&) const = default;
};

// The circuit's setting for these controls.
Setting settingOf(Controls const& c) noexcept;

// Whether going from `from` to `to` changes a switch that is heard only behind a fade: the circuit's switches,
// the taper and the power amp's clipping (not the oversampling, the input reference or the speaker).
bool switchesChange(Controls const& from, Controls const& to) noexcept;

// Whether two settings give the same circuit: the same switches, taper and tank linearity.
bool sameCircuit(Setting const& a, Setting const& b) noexcept;

// Brings `c` onto the amplifier: its flags at once, the knobs as its glide target, a switch (or the tank's
// linearity) by rebuilding the circuit, the tank's strength alone into the tank. With `force` the circuit
// jumps to the whole setting and the speaker's cross-fade ends: for an amplifier nobody has heard yet.
void applyControls(Amp& amp, Controls const& c, bool force);

// The amplifier's own flags alone (input gain, power amp clipping, speaker), for an amplifier whose circuit is
// built for `c` already; with `force` the speaker's cross-fade ends. Allocation-free.
void applyFlags(Amp& amp, Controls const& c, bool force) noexcept;

// Output gain of the output level control, as a factor.
inline double outputGainOf(Controls const& c) noexcept { return std::pow(10.0, c.outputLevel / 20.0); }

inline bool automaticReference(Controls const& c) noexcept { return c.inputReference < 0.5; }

}  // namespace r318
