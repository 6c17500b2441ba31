#pragma once
// The meters as the panel shows them. The stage meters: each stage's peak since the last reading over the level
// at which that stage starts to clip, so 1 is nominal clipping everywhere. The output meter: the peak of what
// leaves the plug-in, after the output level, 1 being digital full scale. Allocation-free.
#include "amp/Amp.h"

namespace r318 {

inline constexpr int STAGE_METERS = AMP_METERS;

// The six stage drives, in AmpMeter's order; restarts the amplifier's peak holds.
void takeStageDrives(Amp& amp, double drive[STAGE_METERS]) noexcept;

// The output meter's slot: holds the highest |sample| it is shown until read.
class OutputPeak {
 public:
  void take(float const* samples, int n) noexcept;
  // The peak since the last reading, restarting the hold.
  double read() noexcept;

 private:
  float peak_ = 0.0f;
};

}  // namespace r318
