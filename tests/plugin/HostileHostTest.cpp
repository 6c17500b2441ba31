// A hostile host at 4x stereo: random rates, blocks of up to 4096 frames, bursts of NaN, infinite and huge input,
// parameter changes, state loads, resets and activation cycles, in a fixed random sequence. It prints the worst
// process call for each kind of event, as a share of the audio its block carries, and fails when one call costs
// far more than its block lasts. Cost is the calling thread's CPU time, so a busy machine does not fail the test.
#include <time.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "plugin/Params.h"
#include "tests/plugin/Fixture.h"

using namespace r318test;

namespace {

// Sanitizers and debug builds run the same sequence without the time limit.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define R318_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(R318_SANITIZED) || !defined(NDEBUG)
constexpr bool OPTIMISED = false;
#else
constexpr bool OPTIMISED = true;
#endif

// R318_HOSTILE_SEED replaces the fixed seed, to explore other sequences.
unsigned seed() {
  const char* text = std::getenv("R318_HOSTILE_SEED");
  return text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 25u;
}
constexpr double RATES[] = {22050, 44100, 48000, 96000, 192000};
// R318_HOSTILE_RATE holds every activation at one rate, to measure there.
double fixedRate() {
  const char* text = std::getenv("R318_HOSTILE_RATE");
  return text ? std::strtod(text, nullptr) : 0.0;
}
constexpr double AUDIO_SECONDS = 3.0;  // of host audio in all
// Worst call over its block's duration. The goal is 0.25. Ordinary playing at 4x stereo already costs 0.3-0.5 of
// real time at 48 kHz on the shared 2-core build machine (about 1 at 192 kHz), so the goal needs the host's thread
// pool or a faster machine. Switches, resets and state loads rebuild nothing on the audio thread when their
// spares come in time, knob glides move the circuit in place, and a blow-up or a rescue is bounded: the worst calls
// seen over a dozen seeds were 1.2-1.8 of their block, at 96-192 kHz or in blocks of under 100 frames. The limit
// leaves room for a busy machine and catches a rebuild or a rescue repeated within one block (12 before the
// spares, the in-place glides and the bounded rescue).
constexpr double LIMIT = 4.0;

enum Event { NONE, BURST, PARAMETER, STATE_LOAD, RESET, ACTIVATION, EVENTS };
constexpr const char* EVENT_NAMES[EVENTS] = {"no event",   "input burst", "parameter change",
                                             "state load", "reset",       "activation"};

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// The costliest process call seen after one kind of event (a block counts for every kind that came before it).
struct Worst {
  double ratio = 0, seconds = 0;
  uint32_t frames = 0;
  double rate = 0;
};

class HostileHost : public PluginTest {
 protected:
  const unsigned seed_ = seed();
  std::mt19937 random{seed_};
  double rate = 48000;
  double phase = 0;
  r318host::InputEvents events;

  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); }
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

  bool activateAt(double r) {
    rate = fixedRate() > 0 ? fixedRate() : r;
    if (!inst->activate(rate, 1, 4096)) return false;
    inst->startProcessing();
    return true;
  }

  // A guitar-like tone, the channels a little apart so that both amplifiers run; with `burst`, NaN, infinity or a
  // huge value over part of the block, sample by sample in one channel or the other.
  void fill(r318host::AudioBuffer& in, bool burst) {
    const double amplitude = uniform(0.01, 1.0);
    for (uint32_t i = 0; i < in.frames(); ++i) {
      phase += 2 * M_PI * 110 / rate;
      in.set(0, i, amplitude * std::sin(phase));
      in.set(1, i, amplitude * std::sin(phase + 0.3));
    }
    if (!burst) return;
    constexpr double BAD[] = {std::numeric_limits<double>::quiet_NaN(), INFINITY, -INFINITY, 1e30, -1e6, 3e38};
    const double bad = BAD[below(6)];
    const uint32_t start = static_cast<uint32_t>(below(static_cast<int>(in.frames())));
    const uint32_t end = std::min(in.frames(), start + 1 + static_cast<uint32_t>(below(2048)));
    for (uint32_t i = start; i < end; ++i) in.set(below(3) == 0 ? 1 : 0, i, bad);
  }

  // A value anywhere in the parameter's range; the oversampling stays at 4x.
  double randomValue(int id) {
    const r318::ParamDef& d = r318::PD[id];
    if (id == r318::P_OVERSAMPLING) return 2.0;
    const double v = uniform(d.min, d.max);
    return r318::isStepped(id) ? std::round(v) : v;
  }

  void randomState() {
    std::string text;
    for (int id = 0; id < r318::NUM_PARAMS; ++id)
      text += std::to_string(id) + "=" + std::to_string(randomValue(id)) + "\n";
    ASSERT_TRUE(inst->load(text));
  }

  // The host's doings before one block, each kind at most once; returns which kinds happened.
  std::array<bool, EVENTS> hostileEvents() {
    std::array<bool, EVENTS> did{};
    const int roll = below(100);
    if (roll < 8) {
      inst->stopProcessing();
      inst->deactivate();
      did[ACTIVATION] = activateAt(RATES[below(5)]);
      EXPECT_TRUE(did[ACTIVATION]);
    } else if (roll < 13) {
      randomState();
      did[STATE_LOAD] = true;
    } else if (roll < 17) {
      inst->plugin()->reset(inst->plugin());
      did[RESET] = true;
    }
    for (int k = below(4); k-- > 0 && below(2) == 0;) {
      const int id = below(r318::NUM_PARAMS);
      events.paramValue(static_cast<clap_id>(id), randomValue(id), 0);
      did[PARAMETER] = true;
    }
    did[BURST] = below(8) == 0;
    did[NONE] = std::none_of(did.begin(), did.end(), [](bool b) { return b; });
    return did;
  }
};

TEST_F(HostileHost, NoProcessCallCostsFarMoreThanItsBlockLasts) {
  std::printf("seed %u\n", seed_);
  inst->setByFlush(r318::P_OVERSAMPLING, 2);
  if (!activateAt(48000)) {
    GTEST_SKIP() << "the module refused to activate";
  }

  Worst worst[EVENTS];
  double worstRatio = 0;
  std::string worstEvents;
  double audio = 0;
  for (int block = 0; audio < AUDIO_SECONDS && !HasFatalFailure(); ++block) {
    const std::array<bool, EVENTS> did = hostileEvents();
    const uint32_t frames = below(3) == 0 ? 4096 : 1 + static_cast<uint32_t>(below(4096));
    r318host::AudioBuffer in(2, frames), out(2, frames);
    fill(in, did[BURST]);
    const double before = threadSeconds();
    inst->process(r318host::Block{frames, &in, &out, events.clap()});
    const double seconds = threadSeconds() - before;
    events.clear();
    inst->pumpMainThread();

    const double duration = frames / rate;
    audio += duration;
    for (int e = 0; e < EVENTS; ++e)
      if (did[e] && seconds / duration > worst[e].ratio) worst[e] = {seconds / duration, seconds, frames, rate};
    if (seconds / duration > worstRatio) {
      worstRatio = seconds / duration;
      worstEvents.clear();
      for (int e = 0; e < EVENTS; ++e)
        if (did[e]) worstEvents += std::string(worstEvents.empty() ? "" : ", ") + EVENT_NAMES[e];
    }
    for (uint32_t i = 0; i < frames; ++i)
      ASSERT_TRUE(std::isfinite(out.sample(0, i)) && std::isfinite(out.sample(1, i))) << "block " << block;
  }

  for (int e = 0; e < EVENTS; ++e) {
    const Worst& w = worst[e];
    std::printf("worst after %-16s %7.2f ms for %4u frames at %6.0f Hz: %.3f of the block\n", EVENT_NAMES[e],
                w.seconds * 1e3, w.frames, w.rate, w.ratio);
  }
  std::printf("worst of all after: %s\n", worstEvents.c_str());
  if (OPTIMISED) {
    EXPECT_LT(worstRatio, LIMIT);
  }
}

}  // namespace
