#pragma once
// The fast engine: a device whose voltage stays in its quiet zone is neither evaluated nor part of a Newton
// system (see FastSolver.cpp). Its owners also compile the circuit in parts.
#include "dk/Dev.h"
#include "dk/QuietSet.h"

#include <cstdint>

namespace dk {

struct Runner;

struct FastSolver {
  DevQuietFn quiet = nullptr;  // optional; without it no device counts as quiet
  QuietSet quietSet;

  void install(Runner const& r);  // sizes the quiet record for r's devices and groups
  void forget() noexcept;         // every device evaluated on the next sample
  void step(Runner& r, double const* in, double* out) noexcept;

  // How a group's Newton solve ended: within tol on entry (nothing moved), within tol after steps, or not
  // within tol (diverged, unsolvable or out of iterations).
  enum class Solved : std::uint8_t { untouched, settled, unsettled };

 private:
  Solved newton(Runner& r, int m, std::int32_t const* P, Blk const* B, std::int32_t const* D, int nd) noexcept;
  template <int M>
  Solved newtonSized(Runner& r, int mRun, std::int32_t const* P, Blk const* B, std::int32_t const* D, int nd) noexcept;
  template <int M>
  void finishFast(Runner& r, bool iterated, int m, std::int32_t const* P, Blk const* B, int nd) noexcept;
  template <int M>
  bool newtonStep(Runner& r, bool build, int m, std::int32_t const* P, Blk const* B, int nd) noexcept;
  Solved solveGroupFast(Runner& r, int g) noexcept;
  bool sweepFast(Runner& r) noexcept;
  void listActive(Runner const& r) noexcept;
  bool settleQuiet(Runner& r) noexcept;
  void takePredicted(Runner& r) noexcept;  // v = pred on the quiet devices' ports
  void wakeDevice(Runner& r, int k) noexcept;
};

}  // namespace dk
