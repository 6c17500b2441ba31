// Cost of the cabinet's convolution beside the amplifier's own: an 8192-tap response at 48 kHz on one channel,
// in host blocks of 1, 64, 256 and 2048 frames, and the amplifier at its default 2x after settling.
// The counter "core_percent" is the share of one core the stage takes in real time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "amp/Amp.h"
#include "amp/Convolver.h"
#include "bench/AmpBench.h"

namespace {

using ampbench::RATE;

std::vector<double> decayingNoise(int n) {
  std::mt19937 rng(1);
  std::normal_distribution<double> d(0.0, 0.1);
  std::vector<double> h(n);
  for (int i = 0; i < n; ++i) h[i] = d(rng) * std::exp(-6.0 * i / n);
  return h;
}

template <class Process>
void timeBlocks(benchmark::State& state, int block, Process process) {
  std::vector<float> const source = ampbench::guitarLike(static_cast<int>(RATE));
  std::vector<float> buf(block);
  size_t pos = 0;
  for (auto _ : state) {
    for (float& s : buf) {
      s = source[pos];
      pos = (pos + 1) % source.size();
    }
    process(buf.data(), block);
    benchmark::DoNotOptimize(buf.data());
  }
  double const audioSeconds = block / RATE * static_cast<double>(state.iterations());
  // (audio seconds / 100) per second of time, inverted: percent of a core
  state.counters["core_percent"] =
      benchmark::Counter(audioSeconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void convolver8192(benchmark::State& state) {
  r318::Convolver c(decayingNoise(8192));
  timeBlocks(state, static_cast<int>(state.range(0)), [&](float* b, int n) { c.process(b, n); });
}

void amplifier(benchmark::State& state) {
  std::unique_ptr<r318::Amp> amp = r318::newAmp(RATE, 2, nullptr);
  amp->speakerOn = false;
  amp->finishSpeakerFade();
  timeBlocks(state, static_cast<int>(state.range(0)), [&](float* b, int n) { amp->process(b, n); });
}

}  // namespace

BENCHMARK(convolver8192)->Arg(1)->Arg(64)->Arg(256)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(amplifier)->Arg(256)->Unit(benchmark::kMicrosecond);
