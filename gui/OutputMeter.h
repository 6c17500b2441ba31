#pragma once
// The output meter's ballistics: a bar that jumps up to each reading and falls back, a peak mark that holds the
// highest reading for a while, and a clip light that stays lit for a moment after the output went over full
// scale. Advanced once per editor tick (33 ms) with the latest reading; 1 is digital full scale.

namespace r318gui {

struct OutputMeter {
  static constexpr double FALL = 0.89;     // per tick: about 30 dB a second
  static constexpr int HOLD_TICKS = 45;    // 1.5 s of peak hold
  static constexpr int CLIP_TICKS = 60;    // 2 s of clip light after the last over
  static constexpr double FLOOR_DB = -48;  // the bottom of the scale
  static constexpr double TOP_DB = 6;      // its top: full scale is 6 dB below

  double level = 0;  // the bar
  double held = 0;   // the peak mark
  int holdTicks = 0;
  int clipTicks = 0;

  void tick(double reading) noexcept;
  bool clipLit() const noexcept { return clipTicks > 0; }
  // Height 0..1 on the meter's scale of a level (1 = full scale).
  static double scaleOf(double value) noexcept;
};

}  // namespace r318gui
