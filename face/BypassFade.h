#pragma once
// The host's bypass switch done without a click: the dry input is delayed by the plug-in's latency, so dry
// and processed signals line up, and a switch cross-fades between them over a few milliseconds.
#include <cstdint>
#include <vector>

namespace r318face {

class BypassFade {
 public:
  static constexpr double FADE_SECONDS = 0.01;

  // [main-thread] Delay lines of `latency` samples for up to `channels` input channels, and room for
  // blocks of up to `maxFrames`. Starts engaged (not bypassed), with silent delay lines.
  void prepare(uint32_t channels, uint32_t maxFrames, uint32_t latency, double sampleRate);

  // [audio-thread] Silent delay lines and no fade, keeping the bypass where it is or is about to go: for a
  // restart of processing, when the plug-in forgets its past too.
  void reset() noexcept;
  // [audio-thread] Bypass on or off from frame `at` of the next block on (the fade starts there).
  void set(bool bypassed, uint32_t at) noexcept;
  bool bypassed() const { return switchAt_ >= 0 ? pending_ : target_ > 0.5; }
  // [audio-thread] Nothing of the plug-in's output is heard in the next block: fully bypassed, no switch
  // pending. The plug-in may then be fed silence, to rest.
  bool wetSilent() const { return position_ >= 1.0 && target_ > 0.5 && switchAt_ < 0; }

  // [audio-thread] Before the plug-in runs (it may overwrite the input in place): the block's input into
  // the delay lines, keeping the delayed copy. Null channels read as silence.
  void takeInput(const float* const* in, uint32_t channels, uint32_t frames) noexcept;
  void takeInput(const double* const* in, uint32_t channels, uint32_t frames) noexcept;
  // [audio-thread] After the plug-in ran: its output blended with the delayed input as the fade stands.
  // Output channel k takes input channel k, or the last input channel when there are fewer.
  void mix(float* const* out, uint32_t channels, uint32_t frames) noexcept;
  void mix(double* const* out, uint32_t channels, uint32_t frames) noexcept;

 private:
  template <class T>
  void take(const T* const* in, uint32_t channels, uint32_t frames) noexcept;
  template <class T>
  void blend(T* const* out, uint32_t channels, uint32_t frames) noexcept;
  double advance() noexcept;  // dry share of the next sample, in 0..1

  struct Line {
    std::vector<double> ring;  // the last `latency` inputs
    std::vector<double> dry;   // this block's delayed input
  };
  std::vector<Line> lines_;
  uint32_t index_ = 0;         // ring position shared by all lines
  uint32_t usedChannels_ = 0;  // input channels of the current block
  double step_ = 1.0;          // fade progress per sample
  double position_ = 0.0;      // 0 engaged, 1 bypassed
  double target_ = 0.0;
  int64_t switchAt_ = -1;  // frame of the next block at which the target becomes pending_, -1 for none
  bool pending_ = false;
};

}  // namespace r318face
