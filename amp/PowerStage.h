#pragma once
// The power amplifier behind the circuit: its feedback network's frequency response, soft clipping towards
// the supply, and the output capacitor into the loudspeaker's nominal load.
#include "amp/IirSection.h"
#include "amp/Parts.h"

namespace r318 {

struct PowerStageValues {
  double rf, ra, rb;  // feedback network, ohm
  double c;           // feedback capacitor, F
  double gain;        // gain above the low-frequency corner
  double clipStart;   // start of the soft knee, V
  double clipLimit;   // limit, V
  double capacitor;   // output capacitor, F
  double load;        // load resistance, ohm
};

// The values of a component record's power amplifier slots (P131-P139).
PowerStageValues powerStageValues(Parts const& parts);

struct PowerStage {
  // design() makes both first order, and the amplifier runs them at that order.
  IirSection powerFilter;   // from the feedback network
  IirSection outputFilter;  // high-pass, output capacitor into the load
  double clipLimit = 31;
  double clipStart = 26;
  // First-order antiderivative antialiasing: each output is the clip's mean over the straight line from the
  // previous input to this one. Where nothing clips that is the mean of the two inputs, half a sample of delay
  // and cos(π·f/fs), which the oversampler's decimation filter takes back (CircuitSmoothing::pairMean).
  bool antialiased = false;
  double previous = 0;          // the last input to output()
  double previousIntegral = 0;  // softClipIntegral(previous)

  // antialiased only makes sense oversampled: at the host rate nothing could take its roll-off back.
  void design(double fs, PowerStageValues const& v, bool antialiased = false);
  void clear() noexcept;

  // The power amplifier's output for y from the feedback network: soft-clipped when `clip`, else linear;
  // either way averaged from the previous input when antialiased, so that switching the clip keeps the delay.
  double output(double y, bool clip) noexcept;

  // Above clipStart the magnitude bends towards clipLimit along a tanh, sign kept.
  double softClip(double y) const noexcept;
  // ∫₀^y softClip: y²/2 up to clipStart, beyond it growing as clipStart·|y| plus the knee's ln cosh.
  double softClipIntegral(double y) const noexcept;
};

}  // namespace r318
