#pragma once
// The reference engine: every device evaluated on every sample, the stage groups swept as compiled, then the
// global solves and the damped rescue. Both engines solve the same equations; this one is the fast one's oracle.
#include <cstdint>
#include <vector>

namespace dk {

struct Runner;

// The reference engine's LU mode, compared with its direct solves in the tests: factors of a group's Newton
// matrix kept across the iterations of a sample (perSample, for groups of minSize ports and more) or across
// samples (always), built again once the residual falls by less than REFRESH per iteration.
struct LuMode {
  bool perSample = false;
  std::int32_t minSize = 8;
  bool always = false;
  static constexpr double REFRESH = 0.25;
  std::vector<std::vector<double>> factors;  // per group, m x m
  std::vector<std::vector<std::int32_t>> piv;
  std::vector<char> valid;
  std::uint64_t builds = 0;
  std::uint64_t reuses = 0;

  bool on(int m) const noexcept { return always || (perSample && m >= minSize); }
  void invalidate() noexcept {
    for (char& f : valid) f = 0;
  }
};

struct ReferenceSolver {
  LuMode lu;
  bool dampedGlobal = false;  // the global solves damped (line search) as the rescue's are

  void install(Runner const& r);  // sizes the LU factors for r's groups
  void forget() noexcept { lu.invalidate(); }
  void step(Runner& r, double const* in, double* out) noexcept;
};

}  // namespace dk
