// Speed-up of the fast engine over the reference engine through the complete amplifier, measured so that the
// machine's drift cancels: two amplifiers of the same setting, one per engine, take turns slice by slice (8 blocks
// of 256 samples at 48 kHz each, the order swapped every pair), and the counter "speedup" is the median over the
// pairs of reference time / fast time. "fast_us" and "reference_us" are the medians of a block's time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "amp/Amp.h"
#include "bench/AmpBench.h"

namespace {

using ampbench::RATE;
constexpr int BLOCK = 256;
constexpr int SLICE = 8;  // blocks

// One amplifier and its place in the signal; both amplifiers play the same signal.
struct Player {
  std::unique_ptr<r318::Amp> amp;
  std::size_t pos = 0;

  // Microseconds per block over one slice.
  double slice(std::vector<float> const& source, std::vector<float>& block) {
    auto const t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < SLICE; ++k) {
      for (float& s : block) {
        s = source[pos];
        pos = (pos + 1) % source.size();
      }
      amp->process(block.data(), BLOCK);
      benchmark::DoNotOptimize(block.data());
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / SLICE;
  }
};

double median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

template <class Configure>
void speedup(benchmark::State& state, Configure configure) {
  int const os = static_cast<int>(state.range(0));
  Player fast{r318::newAmp(RATE, os, nullptr, dk::Engine::fast)};
  Player reference{r318::newAmp(RATE, os, nullptr, dk::Engine::reference)};
  configure(*fast.amp);
  configure(*reference.amp);
  std::vector<float> const source = ampbench::guitarLike(static_cast<int>(RATE));
  std::vector<float> block(BLOCK);
  for (int k = 0; k < static_cast<int>(RATE / 2) / (BLOCK * SLICE); ++k) {  // settle the new setting
    fast.slice(source, block);
    reference.slice(source, block);
  }
  std::vector<double> fastTimes, referenceTimes, ratios;
  bool fastFirst = true;
  for (auto _ : state) {
    double f, r;
    if (fastFirst) {
      f = fast.slice(source, block);
      r = reference.slice(source, block);
    } else {
      r = reference.slice(source, block);
      f = fast.slice(source, block);
    }
    fastFirst = !fastFirst;
    fastTimes.push_back(f);
    referenceTimes.push_back(r);
    ratios.push_back(r / f);
  }
  if (ratios.empty()) return;
  state.counters["speedup"] = median(ratios);
  state.counters["fast_us"] = median(fastTimes);
  state.counters["reference_us"] = median(referenceTimes);
}

void defaultSetting(benchmark::State& state) {
  speedup(state, [](r318::Amp&) {});
}

void channelBHot(benchmark::State& state) { speedup(state, ampbench::channelBHot); }

}  // namespace

BENCHMARK(defaultSetting)->Arg(1)->Arg(2)->Arg(4)->ArgName("os")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(channelBHot)->Arg(2)->Arg(4)->ArgName("os")->Unit(benchmark::kMillisecond)->MinTime(2.0);
