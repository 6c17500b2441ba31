#include "tools/host/Buffers.h"

namespace r318host {

AudioBuffer::AudioBuffer(uint32_t channels, uint32_t frames, Format format)
    : channels_(channels), frames_(frames), format_(format) {
  if (format == Format::F32) {
    data32_.assign(channels, std::vector<float>(frames, 0.0f));
    for (auto& c : data32_) ptr32_.push_back(c.data());
    buffer_.data32 = ptr32_.data();
  } else {
    data64_.assign(channels, std::vector<double>(frames, 0.0));
    for (auto& c : data64_) ptr64_.push_back(c.data());
    buffer_.data64 = ptr64_.data();
  }
  buffer_.channel_count = channels;
  buffer_.latency = 0;
  buffer_.constant_mask = 0;
}

double AudioBuffer::sample(uint32_t c, uint32_t i) const { return is64() ? data64_[c][i] : data32_[c][i]; }

void AudioBuffer::set(uint32_t c, uint32_t i, double v) {
  if (is64())
    data64_[c][i] = v;
  else
    data32_[c][i] = static_cast<float>(v);
}

void AudioBuffer::fill(double v) {
  for (uint32_t c = 0; c < channels_; ++c)
    for (uint32_t i = 0; i < frames_; ++i) set(c, i, v);
}

}  // namespace r318host
