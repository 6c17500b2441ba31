#pragma once
// The stage meters as the panel shows them: each stage's peak since the last reading over the level at which
// that stage starts to clip, so 1 is nominal clipping everywhere. Allocation-free.
#include "amp/Amp.h"

namespace r318 {

inline constexpr int STAGE_METERS = AMP_METERS;

// The six stage drives, in AmpMeter's order; restarts the amplifier's peak holds.
void takeStageDrives(Amp& amp, double drive[STAGE_METERS]) noexcept;

}  // namespace r318
