#pragma once
// A real FFT of one size on buffers of its own, in the split layout the convolver multiplies in: the real parts
// of bins 0..N/2 at [0, N/2], the imaginary parts of bins 1..N/2-1 at [N/2 + 1, N). Planning and freeing take a
// process-wide lock (the FFT library's planner is not thread-safe) and allocate, so both belong off the audio
// thread; forward() and inverse() are lock- and allocation-free.
#include <memory>

namespace r318 {

// Aligned storage of doubles for arrays the FFT's vector code reads fastest; zeroed.
struct AlignedFree {
  void operator()(double* p) const noexcept;
};
using AlignedDoubles = std::unique_ptr<double[], AlignedFree>;
AlignedDoubles alignedDoubles(int count);

class RealFft {
 public:
  // [any non-audio thread] Allocates and plans.
  explicit RealFft(int size);
  ~RealFft();
  RealFft(RealFft const&) = delete;
  RealFft& operator=(RealFft const&) = delete;

  int size() const noexcept { return size_; }
  // The time signal, input of forward() and output of inverse() (unscaled: N times the signal).
  double* time() noexcept { return time_.get(); }
  // The spectrum in the split layout, output of forward() and input of inverse().
  double* spectrum() noexcept { return spectrum_.get(); }

  void forward() noexcept;
  void inverse() noexcept;

 private:
  void destroyPlans() noexcept;

  int size_;
  AlignedDoubles time_;
  AlignedDoubles spectrum_;
  void* forwardPlan_ = nullptr;
  void* inversePlan_ = nullptr;
};

}  // namespace r318
