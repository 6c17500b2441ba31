// A hostile host at 4x stereo: random rates, blocks of up to 4096 frames, bursts of NaN, infinite and huge input,
// knob and switch changes, state loads, resets and activation cycles, in a fixed random sequence. It prints the
// worst process call for each kind of event, as a share of the audio its block carries and as a multiple of plain
// processing (the blocks without events at the same rate, per frame), and fails when one call costs far more than
// its block lasts or than plain processing of as many frames. Cost is the calling thread's CPU time, so a busy
// machine does not fail the test.
#include <time.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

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
// R318_HOSTILE_SECONDS replaces the amount of host audio (3 s), for longer measurements.
double audioSeconds() {
  const char* text = std::getenv("R318_HOSTILE_SECONDS");
  return text ? std::strtod(text, nullptr) : 3.0;
}
// Worst call over its block's duration. The goal is 0.25. Ordinary playing at 4x stereo already costs 0.15-0.35
// of real time at 48 kHz in CPU time on the shared 2-core build machine (0.7 at 192 kHz), so the goal needs the
// host's thread pool or a faster machine at high rates. The limit leaves room for a busy machine and catches a
// rebuild or a rescue repeated within one block.
constexpr double LIMIT = 4.0;
// Worst call over plain processing of as many frames: the next call without events (same rate, same setting)
// per frame, for blocks of PLAIN_MIN_FRAMES and more (in shorter ones a call's fixed costs weigh more than any
// transition). Calls without events already reach 1.7 of their neighbour (the input's level and the tank's
// periodic work vary), and switches, state loads, resets and activations stay within that; the circuit's own work
// after a burst of garbage input reached 2.9 at 48 kHz (5-6 in runs held at 192 kHz). Stronger than LIMIT at every
// rate for those blocks; it catches an amplifier copied into fresh memory or settled on the audio thread.
constexpr double PLAIN_LIMIT = 5.0;
constexpr uint32_t PLAIN_MIN_FRAMES = 256;

enum Event { NONE, BURST, PARAMETER, SWITCH, STATE_LOAD, RESET, ACTIVATION, EVENTS };
constexpr const char* EVENT_NAMES[EVENTS] = {"no event",   "input burst", "knob change", "switch",
                                             "state load", "reset",       "activation"};

// The parameters whose change rebuilds the circuit or is played behind a fade.
bool isSwitch(int id) {
  switch (id) {
    case r318::P_A_FAT:
    case r318::P_A_BRIGHT:
    case r318::P_CHANNEL:
    case r318::P_B_FAT:
    case r318::P_B_BRIGHT:
    case r318::P_INPUT_JACK:
    case r318::P_POWER_AMP:
    case r318::P_TAPER:
      return true;
    default:
      return false;
  }
}

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// One process call: the kinds of event before it, its cost and its block.
struct Call {
  std::array<bool, EVENTS> did;
  double seconds;
  uint32_t frames;
  double rate;
};

// The costliest call after one kind of event (a block counts for every kind that came before it), as a share of
// its block's duration (of) and as a multiple of plain processing (ofPlain).
struct Worst {
  double of = 0, ofPlain = 0;
  Call call{};
};

// Plain processing's cost per frame for each call: that of the next call without events (so at the same rate and
// setting) of PLAIN_MIN_FRAMES frames or more, where one comes before the next event; 0 where none does.
std::vector<double> plainPerFrame(std::vector<Call> const& calls) {
  std::vector<double> plain(calls.size(), 0.0);
  for (std::size_t n = 0; n < calls.size(); ++n)
    for (std::size_t m = n + 1; m < calls.size() && calls[m].did[NONE]; ++m)
      if (calls[m].frames >= PLAIN_MIN_FRAMES) {
        plain[n] = calls[m].seconds / calls[m].frames;
        break;
      }
  return plain;
}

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
      did[isSwitch(id) ? SWITCH : PARAMETER] = true;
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

  std::vector<Call> calls;
  double audio = 0;
  for (int block = 0; audio < audioSeconds() && !HasFatalFailure(); ++block) {
    const std::array<bool, EVENTS> did = hostileEvents();
    const uint32_t frames = below(3) == 0 ? 4096 : 1 + static_cast<uint32_t>(below(4096));
    r318host::AudioBuffer in(2, frames), out(2, frames);
    fill(in, did[BURST]);
    const double before = threadSeconds();
    inst->process(r318host::Block{frames, &in, &out, events.clap()});
    const double seconds = threadSeconds() - before;
    events.clear();
    inst->pumpMainThread();
    calls.push_back({did, seconds, frames, rate});
    audio += frames / rate;
    for (uint32_t i = 0; i < frames; ++i)
      ASSERT_TRUE(std::isfinite(out.sample(0, i)) && std::isfinite(out.sample(1, i))) << "block " << block;
  }

  const std::vector<double> plain = plainPerFrame(calls);
  Worst worst[EVENTS];
  Worst byRate[EVENTS][std::size(RATES)];
  Worst worstOfAll, worstOverPlain;
  for (std::size_t n = 0; n < calls.size(); ++n) {
    const Call& c = calls[n];
    const bool known = plain[n] > 0 && c.frames >= PLAIN_MIN_FRAMES;
    const Worst w{c.seconds * c.rate / c.frames, known ? c.seconds / (c.frames * plain[n]) : 0.0, c};
    const std::size_t r = std::find(std::begin(RATES), std::end(RATES), c.rate) - std::begin(RATES);
    for (int e = 0; e < EVENTS; ++e) {
      if (!c.did[e]) continue;
      if (w.of > worst[e].of) worst[e] = w;
      if (r < std::size(RATES) && w.ofPlain > byRate[e][r].ofPlain) byRate[e][r] = w;
    }
    if (w.of > worstOfAll.of) worstOfAll = w;
    if (w.ofPlain > worstOverPlain.ofPlain) worstOverPlain = w;
  }
  for (int e = 0; e < EVENTS; ++e) {
    const Call& c = worst[e].call;
    std::printf("worst after %-12s %7.2f ms for %4u frames at %6.0f Hz: %.3f of the block; over plain by rate:",
                EVENT_NAMES[e], c.seconds * 1e3, c.frames, c.rate, worst[e].of);
    for (std::size_t r = 0; r < std::size(RATES); ++r) std::printf(" %.2f", byRate[e][r].ofPlain);
    std::printf("\n");
  }
  auto kinds = [](Call const& c) {
    std::string text;
    for (int e = 0; e < EVENTS; ++e)
      if (c.did[e]) text += std::string(text.empty() ? "" : ", ") + EVENT_NAMES[e];
    return text;
  };
  std::printf("worst of all after: %s\n", kinds(worstOfAll.call).c_str());
  std::printf("worst over plain: %.2f, %u frames at %.0f Hz, after %s\n", worstOverPlain.ofPlain,
              worstOverPlain.call.frames, worstOverPlain.call.rate, kinds(worstOverPlain.call).c_str());
  if (OPTIMISED) {
    EXPECT_LT(worstOfAll.of, LIMIT);
    EXPECT_LT(worstOverPlain.ofPlain, PLAIN_LIMIT);
  }
}

}  // namespace
