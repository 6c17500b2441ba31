// Real-time factor of the complete amplifier: 48 kHz, mono blocks of 256, after settling, for the fast engine
// (fast:1) beside the reference engine (fast:0) in the same run.
// The counter "x_realtime" is seconds of audio processed per second of one core.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "amp/Amp.h"
#include "bench/AmpBench.h"

namespace {

using ampbench::RATE;
constexpr int BLOCK = 256;

void runAmp(benchmark::State& state, r318::Amp& amp) {
  std::vector<float> const source = ampbench::guitarLike(static_cast<int>(RATE));
  std::vector<float> block(BLOCK);
  size_t pos = 0;
  auto nextBlock = [&] {
    for (float& s : block) {
      s = source[pos];
      pos = (pos + 1) % source.size();
    }
    amp.process(block.data(), BLOCK);
  };
  for (int i = 0; i < static_cast<int>(RATE / 2) / BLOCK; ++i) nextBlock();  // settle the new setting
  for (auto _ : state) {
    nextBlock();
    benchmark::DoNotOptimize(block.data());
  }
  state.counters["x_realtime"] =
      benchmark::Counter(BLOCK / RATE * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

dk::Engine engineOf(benchmark::State const& state) { return state.range(1) ? dk::Engine::fast : dk::Engine::reference; }

void defaultSetting(benchmark::State& state) {
  std::unique_ptr<r318::Amp> amp = r318::newAmp(RATE, static_cast<int>(state.range(0)), nullptr, engineOf(state));
  runAmp(state, *amp);
}

void channelBHot(benchmark::State& state) {
  std::unique_ptr<r318::Amp> amp = r318::newAmp(RATE, static_cast<int>(state.range(0)), nullptr, engineOf(state));
  ampbench::channelBHot(*amp);
  runAmp(state, *amp);
}

}  // namespace

BENCHMARK(defaultSetting)->ArgsProduct({{1, 2, 4}, {0, 1}})->ArgNames({"os", "fast"})->Unit(benchmark::kMicrosecond);
BENCHMARK(channelBHot)->ArgsProduct({{2, 4}, {0, 1}})->ArgNames({"os", "fast"})->Unit(benchmark::kMicrosecond);
