// Per-sample cost of the amplifier core (circuit solver plus spring tank) at 48 kHz × 2, playing and idle,
// and of the tank alone. Real-time factor = (1 / rate) / time per sample.
#include <benchmark/benchmark.h>

#include <cmath>

#include "amp/Core.h"

namespace {

constexpr double RATE = 96000;  // 48 kHz host rate, 2× oversampling

r318::Core const& settledCore(r318::Setting const& s) {
  static r318::Core base = [] {
    r318::Core c;
    c.init(RATE, r318::Parts{}, r318::Setting{});
    c.settle(0.5, nullptr);
    return c;
  }();
  static r318::Core core;
  core = base;
  core.apply(s);
  return core;
}

void report(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations());
  state.counters["rtFactor"] = benchmark::Counter(double(state.iterations()) / RATE, benchmark::Counter::kIsRate);
}

void coreStep(benchmark::State& state, r318::Setting const& s, double volts) {
  r318::Core c = settledCore(s);
  double out[r318::CIRCUIT_OUTPUTS];
  double phase = 0;
  double const dphi = 2 * M_PI * 220 / RATE;
  for (auto _ : state) {
    c.step(volts * std::sin(phase), out);
    phase += dphi;
    if (phase > 2 * M_PI) phase -= 2 * M_PI;
    benchmark::DoNotOptimize(out[0]);
  }
  report(state);
  state.counters["failures"] = c.runner.stats.failures;
}

void BM_CoreSilence(benchmark::State& state) { coreStep(state, r318::Setting{}, 0.0); }
void BM_CoreChannelA(benchmark::State& state) {
  r318::Setting s;
  s.reverb = 0.4;
  coreStep(state, s, 0.2);
}
void BM_CoreChannelBDriven(benchmark::State& state) {
  r318::Setting s;
  s.channelB = true;
  s.gainB = 1.0;
  s.reverb = 0.4;
  coreStep(state, s, 1.0);
}

// Applying a setting rebuilds the netlist and recompiles it (rank-one where only resistors changed).
void BM_CoreApplyKnobStep(benchmark::State& state) {
  r318::Core c = settledCore(r318::Setting{});
  r318::Setting s = c.setting;
  int k = 0;
  for (auto _ : state) {
    s.volumeA = 0.3 + 0.001 * (k++ % 100);
    c.apply(s);
  }
  state.counters["rankOne"] = double(c.compiler.rankOneCompiles + c.stageCompiler.rankOneCompiles());
  state.counters["full"] = double(c.compiler.fullCompiles + c.stageCompiler.fullCompiles());
}

// A glide step moves the knob resistors in the compiled circuit in place: one knob (a part of six or eight
// variable resistors), or every knob at once (four parts and the interface solve).
void coreGlide(benchmark::State& state, double r318::Setting::*knob, bool everyKnob) {
  r318::Core c = settledCore(r318::Setting{});
  r318::Setting s = c.setting;
  int k = 0;
  for (auto _ : state) {
    double const to = 0.3 + 0.001 * (k++ % 100);
    if (everyKnob) {
      for (double r318::Setting::*f : {&r318::Setting::volumeA, &r318::Setting::trebleA, &r318::Setting::gainB,
                                       &r318::Setting::masterB, &r318::Setting::eqFreq, &r318::Setting::reverb})
        s.*f = to;
    } else {
      s.*knob = to;
    }
    c.glide(s);
  }
}
void BM_CoreGlideVolumeA(benchmark::State& state) { coreGlide(state, &r318::Setting::volumeA, false); }
void BM_CoreGlideGainB(benchmark::State& state) { coreGlide(state, &r318::Setting::gainB, false); }
void BM_CoreGlideEveryPart(benchmark::State& state) { coreGlide(state, nullptr, true); }

void BM_TankNonlinear(benchmark::State& state) {
  r318::Tank t;
  t.design(RATE, r318::TankParams{});
  t.setStrength(5);
  double phase = 0;
  for (auto _ : state) {
    t.update(0.02 * std::sin(phase));
    phase += 0.01;
    benchmark::DoNotOptimize(t.tankOut);
  }
  report(state);
}

}  // namespace

BENCHMARK(BM_CoreSilence)->MinTime(1.0);
BENCHMARK(BM_CoreChannelA)->MinTime(1.0);
BENCHMARK(BM_CoreChannelBDriven)->MinTime(1.0);
BENCHMARK(BM_CoreApplyKnobStep)->MinTime(1.0);
BENCHMARK(BM_CoreGlideVolumeA)->MinTime(1.0);
BENCHMARK(BM_CoreGlideGainB)->MinTime(1.0);
BENCHMARK(BM_CoreGlideEveryPart)->MinTime(1.0);
BENCHMARK(BM_TankNonlinear)->MinTime(0.5);
