#pragma once
// One audio port of a process call, built from a host's channel pointers without copying audio. Channels
// the host leaves out (a null array, null entries) point at a stand-in block, so the plug-in always gets
// valid memory: silence to read on an input, a place to write to on an output.
#include <cstdint>
#include <vector>

#include <clap/audio-buffer.h>

namespace r318face {

class AudioPort {
 public:
  // Channels beyond this are not passed on.
  static constexpr uint32_t MAX_CHANNELS = 32;

  // [main-thread] Stand-ins for pieces of up to `maxFrames` samples.
  void prepare(uint32_t maxFrames);
  uint32_t maxFrames() const { return static_cast<uint32_t>(standIn32_.size()); }

  // [audio-thread] `count` host channels from sample `offset` on, as one CLAP buffer of 32-bit or 64-bit
  // samples, for a piece of at most maxFrames() samples. A null `channels` gives `count` stand-ins: silence
  // on an input port, whose stand-in nobody writes.
  const clap_audio_buffer_t& wrap(float* const* channels, uint32_t count, uint32_t offset) noexcept;
  const clap_audio_buffer_t& wrap(double* const* channels, uint32_t count, uint32_t offset) noexcept;

 private:
  template <class T>
  void point(T* const* channels, uint32_t count, uint32_t offset, T* standIn, T** to) noexcept;

  std::vector<float> standIn32_;
  std::vector<double> standIn64_;
  float* channels32_[MAX_CHANNELS] = {};
  double* channels64_[MAX_CHANNELS] = {};
  clap_audio_buffer_t buffer_{};
};

}  // namespace r318face
