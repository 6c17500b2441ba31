#pragma once
// Convolution with a fixed response at zero latency, for any call length: the first taps run directly, sample
// by sample, and the rest in partitioned FFT convolution on levels of growing block size (a non-uniform
// partition). A level of block B convolves taps from 2B on (the first level from B), so the block it completes
// at one sample is heard from the next one on: nothing waits for a block. Every size comes from the response
// and the partition alone, never from the host's block.
// The constructor allocates and plans its FFTs (off the audio thread); process() and clear() allocate nothing,
// lock nothing and throw nothing.
#include <memory>
#include <vector>

#include "amp/RealFft.h"

namespace r318 {

class Convolver {
 public:
  static constexpr int HEAD = 64;         // taps run directly
  static constexpr int FIRST_BLOCK = 64;  // block of the first FFT level, which starts at tap HEAD
  static constexpr int GROWTH = 8;        // each further level's block, times the one before
  static constexpr int LEVEL_SPAN = 16;   // a level ends at this many of its blocks, where the next starts
  static constexpr int MAX_BLOCK = 4096;  // the last level runs on to the response's end

  // [any non-audio thread] Allocates.
  explicit Convolver(std::vector<double> const& response);
  ~Convolver();
  Convolver(Convolver const&) = delete;
  Convolver& operator=(Convolver const&) = delete;

  // n samples in place, n >= 0. [audio-thread]
  void process(float* buf, int n) noexcept;
  // Forgets every past input. [audio-thread]
  void clear() noexcept;
  // Taps of the response: the output rings this many samples after the input ends.
  int length() const noexcept { return length_; }

 private:
  struct Head {
    AlignedDoubles taps;  // HEAD taps, zero beyond the response
    AlignedDoubles ring;  // the last HEAD inputs, twice over, newest first from `pos`
    int pos = 0;
    void run(float const* in, double* out, int n) noexcept;
  };
  class Level;

  void runChunk(float* buf, int n) noexcept;

  int length_;
  Head head_;
  std::vector<std::unique_ptr<Level>> levels_;
};

}  // namespace r318
