#pragma once
// Per-sample solver of a compiled system: the nonlinear ports are solved by Newton iteration group by group,
// then over all ports, then by a damped rescue. Runner::set sizes every buffer; step allocates nothing.
// The runner holds what both engines share (the system, the state, the devices, the Newton pieces and the
// full solve that is the reference engine's and the fast engine's fallback); the engine's own part is its
// solver, ReferenceSolver or FastSolver.
#include "dk/Dev.h"
#include "dk/Engine.h"
#include "dk/FastSolver.h"
#include "dk/ReferenceSolver.h"
#include "dk/RunnerState.h"
#include "dk/RunnerStats.h"
#include "dk/Sys.h"

#include <cstdint>
#include <variant>
#include <vector>

namespace dk {

constexpr int JAC_STRIDE = 16;  // the device Jacobian row of port q starts at jac[JAC_STRIDE q]

struct Runner {
  // Limits of one Newton solve.
  struct Limits {
    std::int32_t maxNewton = 12;
    double maxStep = 30.0;
    bool damped = false;  // each step halved until the residual drops (line search)
  };
  // The damped rescue after the stage and global solves failed: from the previous sample's solution, at most
  // `calls` damped solves over all ports.
  struct Rescue {
    std::int32_t maxNewton;
    double maxStep;
    std::int32_t calls;
  };
  static constexpr Rescue RESCUE{60, 10.0, 4};
  // A solve stops once every port's residual is below TOL and then takes one more Newton step on the Jacobian
  // at hand, which leaves an error of the order of the squared residual (about 1e-7 V at most): the answer is
  // exact at every signal level, not within TOL of it. The step is left out only where the residual is already
  // below TOL_LINEAR (volts, a tenth of a nanovolt, far below any resistor's noise).
  static constexpr double TOL = 1e-4;
  static constexpr double TOL_LINEAR = 1e-10;
  // How the solver works: set by the owner before set() or between samples, read only by the solver.
  struct Settings {
    std::int32_t maxNewton = 12;  // iterations of one stage or global solve
    std::int32_t maxGlobal = 4;   // global solves once the stage sweeps failed
    std::int32_t maxSweeps = 6;
    double maxStep = 30.0;  // volts: a Newton step of any port is scaled down to this
  };
  Settings settings;
  // Buffers of one sample, sized by set so that step never allocates; nothing in them outlives a sample.
  struct Scratch {
    std::vector<double> J;        // group Newton matrix (np^2)
    std::vector<double> d;        // Newton step
    std::vector<double> resid;    // residual
    std::vector<double> iOld;     // currents before a Newton step
    std::vector<double> vOld;     // port voltages before a damped step
    std::vector<double> z;        // [x; u; i]
    std::vector<double> piTmp;    // csrPI * i
    std::vector<double> devJac;   // a device's Jacobian as its function gives it
    std::vector<double> winding;  // a winding group's update
    Coupled::Scratch coupled;     // products of a system compiled in parts
  };
  Scratch scratch;
  Sys sys;
  RunnerState state;
  RunnerStats stats;
  // Working values of the last solve, kept for inspection (linearisation reads jac).
  std::vector<double> p;     // csrP * [x; u] (np)
  std::vector<double> jac;   // device Jacobian rows, port q's row at JAC_STRIDE q (JAC_STRIDE np)
  std::vector<double> pred;  // p + Hpi * i, kept current whenever currents change
  std::vector<Dev> devs;
  DevFn fn = nullptr;
  std::vector<std::int32_t> groupOf;
  std::vector<std::int32_t> probeCaps;
  std::vector<double> probeI;
  // The engine's own part; the reference engine unless useEngine chose otherwise.
  std::variant<ReferenceSolver, FastSolver> solver;
  // The averaged one-port devices (Dev::averaged; RunnerAverage.cpp), each with the ports and blocks of the other
  // devices of its stage group, which follow its averaged current.
  struct Average {
    std::int32_t dev = 0;
    std::vector<std::int32_t> ports;
    std::vector<Blk> blocks;
  };
  std::vector<Average> averages;
  DevAntiderivativeFn antiderivative = nullptr;  // without it no device is averaged

  // Chooses the engine (its solver starts afresh; set() sizes it). quiet serves the fast engine only.
  void useEngine(Engine engine, DevQuietFn quiet = nullptr);
  Engine engine() const noexcept { return solver.index() == 1 ? Engine::fast : Engine::reference; }
  // Installs s; devs, fn and groupOf must be set. Keeps x (and v, i) when nx (and np) are unchanged.
  // A device whose ports lie outside s takes no part and adds 1 to failures.
  void set(Sys const& s);
  // One sample: in holds nu inputs, out receives ny outputs. A system that did not compile (ready false)
  // gives zeros and adds 1 to failures, leaving the state alone.
  void step(double const* in, double* out) noexcept;
  // The settled state of `from` (a runner of the same shape): see RunnerState::restoreSettled; every device is
  // evaluated again on the next sample. Allocates nothing.
  void restoreSettled(Runner const& from) noexcept;
  // The reactive branch voltage of state s in the last sample (for inspection: a winding group's allocates).
  double branchVoltage(int s) const;
  // Newton solve of group g; returns the largest residual magnitude found on entry. Without limits, those of
  // the stage sweeps (settings.maxNewton and maxStep, undamped). lu: the reference engine's LU mode, or none.
  double solveGroup(int g) noexcept;
  double solveGroup(int g, Limits const& limits, LuMode* lu = nullptr) noexcept;
  // Group g's Newton matrix J = I - Hpi G, row-major m x m.
  void buildA(int g, double* A) const noexcept;

  std::vector<std::vector<std::int32_t>> groupDevs;
  std::vector<std::vector<std::int32_t>> groupPorts;
  std::vector<std::vector<Blk>> blocks;
  std::vector<std::int32_t> intDevs;
  int stageGroups = 0;                 // G; group G is the global group
  std::vector<std::int32_t> liveDevs;  // devices whose ports lie inside the installed system

  // Pieces of step, shared by the engines.
  void evalDevice(int k) noexcept;      // fn at v, Jacobian copied into the device's jac rows
  void evalAll() noexcept;              // every device, then pred = p + Hpi i
  void updateCurrents(int g) noexcept;  // group g's devices, pred corrected for the changed currents
  void dampedStep(int g, int m, std::int32_t const* P, double scale, double e) noexcept;
  bool sweepStages(LuMode* lu) noexcept;
  // Phase 2 (global solves of `global`'s limits) and the rescue, from the previous sample's solution.
  void fallBack(Limits const& global, Rescue const& rescue, LuMode* lu) noexcept;
  int dampedRescue(Rescue const& r) noexcept;
  void statePart(double const* in) noexcept;                  // p from x and the inputs
  void extrapolate() noexcept;                                // v from the last two samples' solutions
  void finishSample(double const* in, double* out) noexcept;  // once i is solved: integrals, outputs, state
  void products(double const* in, double* out) noexcept;      // vx and the outputs once i is solved
  void integrate() noexcept;
  void planAverages();      // averages, from the devices' flags
  void average() noexcept;  // every averaged device's current replaced by its mean over the sample
  void shiftPartners(Average const& a) noexcept;
  void probe() noexcept;
  void advance() noexcept;
  void buildJ(std::int32_t const* P, int m, Blk const* B, int nb, double* A) const noexcept;
  void updateCurrentsOf(std::int32_t const* P, int m, std::int32_t const* D, int nd) noexcept;
  void finishWithin(int g, int m, std::int32_t const* P) noexcept;  // the last step of solveGroup
  // v += d, i += G d, pred += Hpi G d over ports P of blocks B: a Newton step d taken on the devices' Jacobian
  // already evaluated, so without evaluating them again.
  void stepLinear(std::int32_t const* P, int m, Blk const* B, int nb) noexcept;
};

}  // namespace dk
