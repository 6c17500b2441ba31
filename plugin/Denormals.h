#pragma once
// Sets flush-to-zero and denormals-are-zero for the lifetime of the guard and restores the previous
// floating-point control state afterwards, so decaying filter states never hit the slow denormal path.
#include <xmmintrin.h>

namespace r318 {

class DenormalGuard {
 public:
  DenormalGuard() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | FTZ | DAZ); }
  ~DenormalGuard() { _mm_setcsr(saved_); }
  DenormalGuard(const DenormalGuard&) = delete;
  DenormalGuard& operator=(const DenormalGuard&) = delete;

 private:
  static constexpr unsigned FTZ = 0x8000;
  static constexpr unsigned DAZ = 0x0040;
  unsigned saved_;
};

}  // namespace r318
