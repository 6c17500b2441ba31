// Circuit engine costs on an amplifier-sized synthetic circuit: one solver sample, a rank-one recompile after
// a pot move, and a full compile. Real-time factors are quoted against 48 kHz.
#include "dk/Compiler.h"
#include "dk/Runner.h"

#include "tests/dk/Synthetic.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

struct Rig {
  synth::Circuit c = synth::build();
  dk::Compiler comp;
  dk::Runner r;
  explicit Rig(double rate) {
    r.devs = c.devs;
    r.fn = synth::devFn;
    r.groupOf = c.groups;
    r.set(comp.compile(c.net, rate));
  }
};

// Guitar-like drive: a decaying chord, loud enough to clip every stage.
double drive(long k, double rate) {
  double const t = double(k % long(rate)) / rate;
  return 1.5 * std::exp(-3 * t) * (std::sin(2 * M_PI * 110 * t) + 0.5 * std::sin(2 * M_PI * 165 * t));
}

void runnerStep(benchmark::State& state) {
  double const rate = 48000.0 * double(state.range(0));
  Rig rig(rate);
  double out[8];
  long k = 0;
  for (int w = 0; w < int(rate); ++w, ++k) {  // one second to settle the operating point
    double in[4] = {drive(k, rate), 10.0, 0.0, 0.0};
    rig.r.step(in, out);
  }
  long iterations = 0;
  for (auto _ : state) {
    double in[4] = {drive(k++, rate), 10.0, 0.0, 0.0};
    rig.r.step(in, out);
    benchmark::DoNotOptimize(out);
    iterations += rig.r.stats.iterations;
  }
  state.counters["newton/sample"] = double(iterations) / double(state.iterations());
  state.counters["failures"] = rig.r.stats.failures;
  state.counters["xRealTime"] = benchmark::Counter(1.0 / rate, benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel("nodes " + std::to_string(rig.r.sys.nn) + ", states " + std::to_string(rig.r.sys.nx) + ", ports " +
                 std::to_string(rig.r.sys.np) + ", devices " + std::to_string(rig.r.devs.size()));
}
BENCHMARK(runnerStep)->Arg(1)->Arg(2)->Arg(4);

void rankOneCompile(benchmark::State& state) {
  Rig rig(96000.0);
  dk::Net const a = synth::build({0.5, 0.5, 0.3, 0.5, 0.5}).net;
  dk::Net const b = synth::build({0.5, 0.5, 0.31, 0.5, 0.5}).net;
  rig.comp.compile(a, 96000.0);
  bool flip = false;
  for (auto _ : state) {
    rig.comp.updates = 0;  // stay on the rank-one path
    dk::Sys s = rig.comp.compile(flip ? a : b, 96000.0);
    benchmark::DoNotOptimize(s.ready);
    flip = !flip;
  }
  state.counters["fullCompiles"] = double(rig.comp.fullCompiles);
}
BENCHMARK(rankOneCompile)->Unit(benchmark::kMicrosecond);

void fullCompile(benchmark::State& state) {
  dk::Net const a = synth::build().net;
  for (auto _ : state) {
    dk::Compiler comp;
    dk::Sys s = comp.compile(a, 96000.0);
    benchmark::DoNotOptimize(s.ready);
  }
}
BENCHMARK(fullCompile)->Unit(benchmark::kMicrosecond);

void rankOneInstall(benchmark::State& state) {
  Rig rig(96000.0);
  dk::Net const a = synth::build({0.5, 0.5, 0.3, 0.5, 0.5}).net;
  for (auto _ : state) {
    rig.comp.updates = 0;
    rig.r.set(rig.comp.compile(a, 96000.0));
  }
}
BENCHMARK(rankOneInstall)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The four per-sample products of the synthetic circuit, in sparse (run) form and forced dense.
void products(benchmark::State& state) {
  dk::Compiler comp;
  dk::Sys s = comp.compile(synth::build().net, 48000.0);
  bool const dense = state.range(0) != 0;
  for (dk::Sys::Csr* m : {&s.csrP, &s.csrPI, &s.csrX, &s.csrY}) {
    m->fin(m->cols, dense);
    if (dense && !m->dense) {  // force it past the fill threshold for comparison
      m->dense = true;
      m->denseVal.assign(std::size_t(m->rows()) * std::size_t(m->cols), 0.0);
      for (int r = 0; r < m->rows(); ++r)
        for (int k = m->rowStart[r]; k < m->rowStart[r + 1]; ++k)
          m->denseVal[std::size_t(r * m->cols + m->col[k])] = m->val[k];
    }
  }
  std::vector<double> z(std::size_t(s.nx + s.nu + s.np), 0.5), y(std::size_t(s.nx + s.np + s.ny));
  for (auto _ : state) {
    s.csrP.apply(z.data(), y.data());
    s.csrPI.apply(z.data(), y.data());
    s.csrX.apply(z.data(), y.data());
    s.csrY.apply(z.data(), y.data());
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.counters["nnz"] = double(s.csrP.val.size() + s.csrPI.val.size() + s.csrX.val.size() + s.csrY.val.size());
}
BENCHMARK(products)->Arg(0)->Arg(1);

}  // namespace
