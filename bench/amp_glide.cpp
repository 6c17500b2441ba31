// The cost of a moving knob: the whole amplifier at 48 kHz × 2 in mono blocks of 256, after settling, on channel A
// and on channel B driven hard, with its knobs still and with one knob (or every knob at once) gliding all the
// time, its target jumping every 8 blocks. A block holds four glide steps, so (moving − still) / 4 is the cost of
// one glide step.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "amp/Amp.h"
#include "bench/AmpBench.h"

namespace {

using ampbench::RATE;
constexpr int BLOCK = 256;
constexpr int OS = 2;

enum Moving : int { NONE, VOLUME_A, GAIN_B, EVERY_KNOB };

constexpr double r318::Setting::*KNOBS[] = {&r318::Setting::volumeA, &r318::Setting::trebleA, &r318::Setting::middleA,
                                            &r318::Setting::bassA,   &r318::Setting::gainB,   &r318::Setting::masterB,
                                            &r318::Setting::trebleB, &r318::Setting::middleB, &r318::Setting::bassB,
                                            &r318::Setting::eqLevel, &r318::Setting::eqQ,     &r318::Setting::eqFreq,
                                            &r318::Setting::reverb};

void retarget(r318::Amp& amp, Moving moving, double to) {
  switch (moving) {
    case NONE:
      break;
    case VOLUME_A:
      amp.setting.volumeA = to;
      break;
    case GAIN_B:
      amp.setting.gainB = to;
      break;
    case EVERY_KNOB:
      for (auto knob : KNOBS) amp.setting.*knob = to;
      break;
  }
}

void glide(benchmark::State& state) {
  auto const moving = static_cast<Moving>(state.range(0));
  std::unique_ptr<r318::Amp> amp = r318::newAmp(RATE, OS, nullptr);
  if (state.range(1)) ampbench::channelBHot(*amp);
  std::vector<float> const source = ampbench::guitarLike(static_cast<int>(RATE));
  std::vector<float> block(BLOCK);
  std::size_t pos = 0;
  long blocks = 0;
  auto nextBlock = [&] {
    if (blocks++ % 8 == 0) retarget(*amp, moving, blocks % 16 < 8 ? 0.3 : 0.7);
    for (float& s : block) {
      s = source[pos];
      pos = (pos + 1) % source.size();
    }
    amp->process(block.data(), BLOCK);
  };
  for (int i = 0; i < static_cast<int>(RATE / 2) / BLOCK; ++i) nextBlock();
  for (auto _ : state) {
    nextBlock();
    benchmark::DoNotOptimize(block.data());
  }
  state.counters["x_realtime"] =
      benchmark::Counter(BLOCK / RATE * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(glide)
    ->Args({NONE, 0})
    ->Args({VOLUME_A, 0})
    ->Args({EVERY_KNOB, 0})
    ->Args({NONE, 1})
    ->Args({GAIN_B, 1})
    ->Args({EVERY_KNOB, 1})
    ->ArgNames({"moving", "channelB"})
    ->Unit(benchmark::kMicrosecond);
