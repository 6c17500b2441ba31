#pragma once
// One audio port's buffer for a process call: `channels` channels of `frames` samples, 32-bit or 64-bit.
#include <cstdint>
#include <vector>

#include <clap/audio-buffer.h>

namespace r318host {

class AudioBuffer {
 public:
  enum class Format { F32, F64 };

  AudioBuffer(uint32_t channels, uint32_t frames, Format format = Format::F32);
  AudioBuffer(const AudioBuffer&) = delete;
  AudioBuffer& operator=(const AudioBuffer&) = delete;

  uint32_t channels() const { return channels_; }
  uint32_t frames() const { return frames_; }
  bool is64() const { return format_ == Format::F64; }

  float* channel32(uint32_t c) { return data32_[c].data(); }
  double* channel64(uint32_t c) { return data64_[c].data(); }
  // Sample i of channel c, whatever the format.
  double sample(uint32_t c, uint32_t i) const;
  void set(uint32_t c, uint32_t i, double v);
  void fill(double v);

  clap_audio_buffer_t* clap() { return &buffer_; }
  // Channels the plug-in marked constant in its last process call (bit c: channel c).
  uint64_t constantMask() const { return buffer_.constant_mask; }

 private:
  uint32_t channels_, frames_;
  Format format_;
  std::vector<std::vector<float>> data32_;
  std::vector<std::vector<double>> data64_;
  std::vector<float*> ptr32_;
  std::vector<double*> ptr64_;
  clap_audio_buffer_t buffer_{};
};

}  // namespace r318host
