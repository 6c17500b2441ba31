// Real-time factor of the complete amplifier: 48 kHz, mono blocks of 256, after settling, for the fast engine
// (fast:1) beside the reference engine (fast:0) in the same run.
// The counter "x_realtime" is seconds of audio processed per second of one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "amp/Amp.h"

namespace {

constexpr double RATE = 48000;
constexpr int BLOCK = 256;

// A plucked-string-like test signal: a few harmonics with a decaying envelope, re-plucked every 0.5 s.
std::vector<float> guitarLike(int n) {
    std::vector<float> b(n);
    double const f = 110;
    for (int i = 0; i < n; ++i) {
        double const t = (i % 24000) / RATE;
        double s = 0;
        for (int h = 1; h <= 6; ++h) s += std::sin(2 * std::numbers::pi * f * h * t) / h;
        b[i] = static_cast<float>(0.6 * std::exp(-4 * t) * s);
    }
    return b;
}

void runAmp(benchmark::State& state, r318::Amp& amp) {
    std::vector<float> const source = guitarLike(static_cast<int>(RATE));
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

dk::Engine engineOf(benchmark::State const& state) {
    return state.range(1) ? dk::Engine::fast : dk::Engine::reference;
}

void defaultSetting(benchmark::State& state) {
    std::unique_ptr<r318::Amp> amp = r318::newAmp(RATE, static_cast<int>(state.range(0)), nullptr, engineOf(state));
    runAmp(state, *amp);
}

void channelBHot(benchmark::State& state) {
    std::unique_ptr<r318::Amp> amp = r318::newAmp(RATE, static_cast<int>(state.range(0)), nullptr, engineOf(state));
    r318::Setting s = amp->setting;
    s.channelB = true;
    s.gainB = 1.0;
    s.masterB = 0.5;
    s.reverb = 0.5;
    amp->setting = s;
    amp->core.apply(s);
    amp->speakerOn = true;
    amp->finishSpeakerFade();
    runAmp(state, *amp);
}

}  // namespace

BENCHMARK(defaultSetting)->ArgsProduct({{1, 2, 4}, {0, 1}})->ArgNames({"os", "fast"})->Unit(benchmark::kMicrosecond);
BENCHMARK(channelBHot)->ArgsProduct({{2, 4}, {0, 1}})->ArgNames({"os", "fast"})->Unit(benchmark::kMicrosecond);
