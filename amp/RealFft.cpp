#include "amp/RealFft.h"

#include <algorithm>
#include <mutex>
#include <new>

#include <fftw3.h>

namespace r318 {
namespace {

// The library's planner keeps global state: plans are made and destroyed one at a time.
std::mutex& plannerMutex() {
  static std::mutex m;
  return m;
}

// The library's half-complex order keeps the imaginary part of bin k at N - k; the split layout keeps it at
// N/2 + k, so that one loop with one index multiplies two spectra.
void reverseImaginary(double* s, int n) noexcept { std::reverse(s + n / 2 + 1, s + n); }

}  // namespace

void AlignedFree::operator()(double* p) const noexcept { fftw_free(p); }

AlignedDoubles alignedDoubles(int count) {
  auto* p = static_cast<double*>(fftw_malloc(sizeof(double) * static_cast<size_t>(std::max(count, 1))));
  if (!p) throw std::bad_alloc();
  std::fill_n(p, count, 0.0);
  return AlignedDoubles(p);
}

RealFft::RealFft(int size) : size_(size), time_(alignedDoubles(size)), spectrum_(alignedDoubles(size)) {
  std::lock_guard<std::mutex> lock(plannerMutex());
  forwardPlan_ = fftw_plan_r2r_1d(size, time_.get(), spectrum_.get(), FFTW_R2HC, FFTW_ESTIMATE);
  inversePlan_ = fftw_plan_r2r_1d(size, spectrum_.get(), time_.get(), FFTW_HC2R, FFTW_ESTIMATE);
  if (forwardPlan_ && inversePlan_) return;
  destroyPlans();
  throw std::bad_alloc();
}

RealFft::~RealFft() {
  std::lock_guard<std::mutex> lock(plannerMutex());
  destroyPlans();
}

// [the planner's lock held]
void RealFft::destroyPlans() noexcept {
  if (forwardPlan_) fftw_destroy_plan(static_cast<fftw_plan>(forwardPlan_));
  if (inversePlan_) fftw_destroy_plan(static_cast<fftw_plan>(inversePlan_));
  forwardPlan_ = inversePlan_ = nullptr;
}

void RealFft::forward() noexcept {
  fftw_execute(static_cast<fftw_plan>(forwardPlan_));
  reverseImaginary(spectrum_.get(), size_);
}

// Destroys the spectrum, as the library's inverse transforms do.
void RealFft::inverse() noexcept {
  reverseImaginary(spectrum_.get(), size_);
  fftw_execute(static_cast<fftw_plan>(inversePlan_));
}

}  // namespace r318
