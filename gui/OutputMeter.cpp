#include "gui/OutputMeter.h"

#include <algorithm>
#include <cmath>

namespace r318gui {

void OutputMeter::tick(double reading) noexcept {
  level = std::max(level * FALL, reading);
  if (reading >= held) {
    held = reading;
    holdTicks = HOLD_TICKS;
  } else if (holdTicks > 0) {
    --holdTicks;
  } else {
    held = level;  // the hold is over: the mark rides on the bar
  }
  if (reading > 1.0)
    clipTicks = CLIP_TICKS;
  else if (clipTicks > 0)
    --clipTicks;
}

double OutputMeter::scaleOf(double value) noexcept {
  if (!(value > 0)) return 0;
  return std::clamp((20 * std::log10(value) - FLOOR_DB) / (TOP_DB - FLOOR_DB), 0.0, 1.0);
}

}  // namespace r318gui
