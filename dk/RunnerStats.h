#pragma once
// A runner's counts, for tests, benchmarks and the owner's health checks; the solver only adds to them.
#include <cstdint>

namespace dk {

// What the solver counts: Newton iterations of the last sample, how far the last sample went (the sweep that
// converged, or beyond maxSweeps in the global solves and the rescue), and every failure since the start.
struct RunnerStats {
  std::int32_t iterations = 0;
  std::int32_t lastIterations = 0;
  std::int32_t failures = 0;
};

}  // namespace dk
