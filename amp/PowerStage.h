#pragma once
// The power amplifier behind the circuit: its feedback network's frequency response, soft clipping towards
// the supply, and the output capacitor into the loudspeaker's nominal load.
#include "amp/IirSection.h"
#include "amp/Parts.h"

namespace r318 {

struct PowerStageValues {
    double rf, ra, rb;    // feedback network, ohm
    double c;             // feedback capacitor, F
    double gain;          // gain above the low-frequency corner
    double clipStart;     // start of the soft knee, V
    double clipLimit;     // limit, V
    double capacitor;     // output capacitor, F
    double load;          // load resistance, ohm
};

// The values of a component record's power amplifier slots (P131-P139).
PowerStageValues powerStageValues(Parts const& parts);

struct PowerStage {
    // design() makes both first order, and the amplifier runs them at that order.
    aor::IirSection powerFilter;   // from the feedback network
    aor::IirSection outputFilter;  // high-pass, output capacitor into the load
    double clipLimit = 31;
    double clipStart = 26;

    void design(double fs, PowerStageValues const& v);
    void clear() noexcept;

    // Above clipStart the magnitude bends towards clipLimit along a tanh, sign kept.
    double softClip(double y) const noexcept;
};

}  // namespace r318
