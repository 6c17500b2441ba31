#include "face/BypassFade.h"

#include <algorithm>
#include <cmath>

namespace r318face {

void BypassFade::prepare(uint32_t channels, uint32_t maxFrames, uint32_t latency, double sampleRate) {
  lines_.assign(std::max(channels, 1u), Line{std::vector<double>(latency, 0.0), std::vector<double>(maxFrames, 0.0)});
  index_ = 0;
  usedChannels_ = 0;
  step_ = 1.0 / std::max(1.0, std::round(FADE_SECONDS * sampleRate));
  position_ = target_ = 0.0;
  switchAt_ = -1;
  pending_ = false;
}

void BypassFade::reset() noexcept {
  for (Line& line : lines_) std::fill(line.ring.begin(), line.ring.end(), 0.0);
  index_ = 0;
  if (switchAt_ >= 0) {
    target_ = pending_ ? 1.0 : 0.0;
    switchAt_ = -1;
  }
  position_ = target_;
}

void BypassFade::set(bool bypassed, uint32_t at) noexcept {
  pending_ = bypassed;
  switchAt_ = at;
}

template <class T>
void BypassFade::take(const T* const* in, uint32_t channels, uint32_t frames) noexcept {
  usedChannels_ = std::min<uint32_t>(channels, static_cast<uint32_t>(lines_.size()));
  const uint32_t latency = lines_.empty() ? 0 : static_cast<uint32_t>(lines_[0].ring.size());
  frames = std::min<uint32_t>(frames, static_cast<uint32_t>(lines_.empty() ? 0 : lines_[0].dry.size()));
  // Every line moves on, lines of channels missing from this block with silence, so they stay in step.
  for (uint32_t c = 0; c < lines_.size(); ++c) {
    Line& line = lines_[c];
    const T* x = in && c < usedChannels_ ? in[c] : nullptr;
    uint32_t index = index_;
    for (uint32_t i = 0; i < frames; ++i) {
      const double sample = x ? static_cast<double>(x[i]) : 0.0;
      if (latency == 0) {
        line.dry[i] = sample;
        continue;
      }
      line.dry[i] = line.ring[index];
      line.ring[index] = sample;
      if (++index == latency) index = 0;
    }
  }
  if (latency > 0) index_ = static_cast<uint32_t>((index_ + frames) % latency);
}

void BypassFade::takeInput(const float* const* in, uint32_t channels, uint32_t frames) noexcept {
  take(in, channels, frames);
}

void BypassFade::takeInput(const double* const* in, uint32_t channels, uint32_t frames) noexcept {
  take(in, channels, frames);
}

double BypassFade::advance() noexcept {
  if (position_ < target_)
    position_ = std::min(target_, position_ + step_);
  else if (position_ > target_)
    position_ = std::max(target_, position_ - step_);
  return 0.5 - 0.5 * std::cos(M_PI * position_);
}

template <class T>
void BypassFade::blend(T* const* out, uint32_t channels, uint32_t frames) noexcept {
  if (!out) return;
  frames = std::min<uint32_t>(frames, static_cast<uint32_t>(lines_.empty() ? 0 : lines_[0].dry.size()));
  for (uint32_t i = 0; i < frames; ++i) {
    if (static_cast<int64_t>(i) == switchAt_) {
      target_ = pending_ ? 1.0 : 0.0;
      switchAt_ = -1;
    }
    const double share = advance();
    if (share == 0.0) continue;  // engaged: the plug-in's output as it is
    for (uint32_t c = 0; c < channels; ++c) {
      if (!out[c]) continue;
      const double dry = usedChannels_ ? lines_[std::min(c, usedChannels_ - 1)].dry[i] : 0.0;
      const double wet = static_cast<double>(out[c][i]);
      out[c][i] = static_cast<T>(share == 1.0 ? dry : wet + (dry - wet) * share);
    }
  }
  // A switch at or after the end of the block takes effect from the next one.
  if (switchAt_ >= 0) {
    target_ = pending_ ? 1.0 : 0.0;
    switchAt_ = -1;
  }
}

void BypassFade::mix(float* const* out, uint32_t channels, uint32_t frames) noexcept { blend(out, channels, frames); }

void BypassFade::mix(double* const* out, uint32_t channels, uint32_t frames) noexcept { blend(out, channels, frames); }

}  // namespace r318face
