#pragma once
// The automatic input reference: the loudest input of the playing so far, which the plug-in scales to 1.0, the
// instrument level the amplifier reads. Real playing moves it at once, on the attack's first sample. A level
// far above it (more than JUMP times) is taken at its word too, but judged: a note stays well above the
// playing before it for a while, a glitch (a driver's spike, a corrupt sample, a burst of a few samples) does
// not. A jump that has not lasted after a millisecond is forgotten. Meanwhile the samples at the playing's
// level (up to ABOVE times its reference) keep the playing's gain, so the playing around a glitch is scaled
// exactly as without it, and no frame leaves louder than 1.0: the glitch reaches the amplifier as a click at
// the instrument level, not as a kick that would block the circuit's stages for a tenth of a second.
// Header-only so that the plug-in's processing loop and a render's pre-scan of a file judge alike.
// listen() and gain() are allocation-free and cheap enough for every sample.
#include <algorithm>
#include <cmath>

namespace r318 {

class InputReference {
 public:
  static constexpr double MAX_PEAK = 1000.0;          // the reference goes no higher, a saved state neither
  static constexpr double FLOOR = 0.01;               // below it the gain stays at 1 / FLOOR
  static constexpr double JUMP = 4.0;                 // a rise by more than this factor is judged
  static constexpr double ABOVE = 2.0;                // up to this factor over it, a sample is the playing's
  static constexpr double NEAR = 0.1;                 // the jump's samples within 20 dB of its peak...
  static constexpr double SUSTAIN_SECONDS = 0.25e-3;  // ...for so long, and the jump is playing
  static constexpr double JUDGE_SECONDS = 1e-3;       // time to prove it
  static constexpr int MIN_SUSTAIN = 8;               // samples, at low rates

  // A sample beyond MAX_PEAK times full scale, or not finite, is no playing at all but garbage (a driver's
  // dropout, a corrupt file): the plug-in plays it as silence.
  static bool isGarbage(double sample) noexcept { return !(std::fabs(sample) <= MAX_PEAK); }

  // Sizes the judgement for frames at `rate` Hz.
  void prepare(double rate) noexcept {
    sustainNeeded_ = std::max(MIN_SUSTAIN, static_cast<int>(std::lround(SUSTAIN_SECONDS * rate)));
    judgeLength_ = std::max(4 * sustainNeeded_, static_cast<int>(std::lround(JUDGE_SECONDS * rate)));
  }

  // Starts again from `peak` (0 forgets the playing); a jump under judgement is dropped.
  void restart(double peak) noexcept {
    peak_ = settled_ = peak;
    judgeLeft_ = 0;
  }

  // One frame's level, its largest absolute sample. NaN and infinities never move the reference.
  void listen(double level) noexcept {
    double const own = std::isfinite(level) ? level : 0.0;
    double const a = std::min(own, MAX_PEAK);
    double reference = peak_;
    if (judgeLeft_ > 0) {
      reference = judge(a);
    } else if (a > JUMP * peak_) {
      startJudging(a);
      reference = a;
    } else if (a > peak_) {
      peak_ = settled_ = reference = a;
    }
    gain_ = 1 / std::max({reference, FLOOR, own});  // never past 1.0, not even beyond MAX_PEAK
  }

  // The gain of the frame just heard: its reference (the playing's, or a jump's under judgement) to 1.0.
  double gain() const noexcept { return gain_; }

  // The playing's reference, without a jump still under judgement: what is shown and saved.
  double settled() const noexcept { return settled_; }

 private:
  void startJudging(double a) noexcept {
    peak_ = a;
    sustained_ = 1;
    judgeLeft_ = judgeLength_;
  }

  // Judges one more sample; returns the reference that scales it.
  double judge(double a) noexcept {
    if (a > JUMP * peak_) {  // a further jump is judged afresh
      startJudging(a);
      return a;
    }
    bool const playing = a <= ABOVE * settled_;
    if (playing) {
      settled_ = std::max(settled_, a);  // the playing goes on meanwhile
    } else {
      peak_ = std::max(peak_, a);
      if (a > NEAR * peak_ && ++sustained_ >= sustainNeeded_) {
        settled_ = peak_;
        judgeLeft_ = 0;
        return peak_;
      }
    }
    if (--judgeLeft_ == 0) peak_ = settled_;  // it did not last: a fault, not playing
    return playing ? settled_ : peak_;
  }

  double peak_ = 0;     // in force: the playing's, or a jump's under judgement
  double settled_ = 0;  // the playing's
  double gain_ = 1 / FLOOR;
  int sustained_ = 0;  // samples of the jump so far
  int judgeLeft_ = 0;  // samples left to prove it; 0: nothing under judgement
  int sustainNeeded_ = 12;
  int judgeLength_ = 48;  // the defaults are 48 kHz's
};

}  // namespace r318
