#include "face/AudioPort.h"

#include <algorithm>

namespace r318face {

void AudioPort::prepare(uint32_t maxFrames) {
  standIn32_.assign(maxFrames, 0.0f);
  standIn64_.assign(maxFrames, 0.0);
}

template <class T>
void AudioPort::point(T* const* channels, uint32_t count, uint32_t offset, T* standIn, T** to) noexcept {
  for (uint32_t c = 0; c < count; ++c) to[c] = channels && channels[c] ? channels[c] + offset : standIn;
}

const clap_audio_buffer_t& AudioPort::wrap(float* const* channels, uint32_t count, uint32_t offset) noexcept {
  count = std::min(count, MAX_CHANNELS);
  point(channels, count, offset, standIn32_.data(), channels32_);
  buffer_ = {channels32_, nullptr, count, 0, 0};
  return buffer_;
}

const clap_audio_buffer_t& AudioPort::wrap(double* const* channels, uint32_t count, uint32_t offset) noexcept {
  count = std::min(count, MAX_CHANNELS);
  point(channels, count, offset, standIn64_.data(), channels64_);
  buffer_ = {nullptr, channels64_, count, 0, 0};
  return buffer_;
}

}  // namespace r318face
