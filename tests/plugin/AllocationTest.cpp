// Real-time safety: with the module loaded as a host loads it, count every allocation, free and mutex lock
// made on the audio thread over 10 s of processing. This program replaces the global operator new and delete
// and the mutex locks; they are exported, so the module's calls land here too.
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "clapcompat/ClapCompat.h"

#include "plugin/CabinetExtension.h"
#include "plugin/Params.h"
#include "plugin/SpareBuilder.h"
#include "tests/plugin/CountingAllocator.h"
#include "tests/plugin/CountingLocks.h"
#include "tests/plugin/InProcess.h"
#include "tests/plugin/Fixture.h"
#include "tests/plugin/ResponseFiles.h"

using namespace r318test;

namespace {

constexpr int RATE = 48000;
constexpr uint32_t BLOCK = 256;
constexpr int BLOCKS = 10 * RATE / BLOCK;  // 10 s

struct Count {
  long allocations = 0, frees = 0, locks = 0;
};

class Allocation : public PluginTest {
 protected:
  // Processes 10 s of a guitar-like signal; `events(b, list)` may add events to block b; `stereo(b)`
  // chooses whether the right channel differs from the left in block b. Counts per block after the first
  // (whose reset applies every parameter at once).
  std::vector<Count> run(const std::function<void(int, r318host::InputEvents&)>& events,
                         const std::function<bool(int)>& differentRight) {
    return run(*inst, events, differentRight);
  }
  std::vector<Count> run(r318host::Instance& instance, const std::function<void(int, r318host::InputEvents&)>& events,
                         const std::function<bool(int)>& differentRight) {
    EXPECT_TRUE(instance.activate(RATE, 1, BLOCK));
    EXPECT_TRUE(instance.startProcessing());
    r318host::AudioBuffer in(2, BLOCK), out(2, BLOCK);
    r318host::InputEvents list;
    std::vector<Count> perBlock(BLOCKS);
    for (int b = 0; b < BLOCKS; ++b) {
      for (uint32_t i = 0; i < BLOCK; ++i) {
        const double t = double(b * BLOCK + i) / RATE;
        const double x = 0.4 * std::sin(2 * M_PI * 110 * t) * std::exp(-3 * std::fmod(t, 1.0));
        in.set(0, i, x);
        in.set(1, i, differentRight(b) ? 0.9 * x : x);
      }
      list.clear();
      events(b, list);
      const long a0 = allocations, f0 = frees, l0 = locks;
      counting = b > 0;
      instance.process(r318host::Block{BLOCK, &in, &out, list.clap()});
      counting = false;
      perBlock[b] = {allocations - a0, frees - f0, locks - l0};
    }
    instance.stopProcessing();
    return perBlock;
  }
};

long total(const std::vector<Count>& c, int from, int to, bool frees = false) {
  long n = 0;
  for (int b = from; b < to; ++b) n += frees ? c[b].frees : c[b].allocations;
  return n;
}

long totalLocks(const std::vector<Count>& c) {
  long n = 0;
  for (const Count& b : c) n += b.locks;
  return n;
}

}  // namespace

TEST_F(Allocation, NoneWithoutAutomationMonoOrStereo) {
  const auto counts = run([](int, r318host::InputEvents&) {},
                          [](int b) { return (b / 300) % 2 == 1; });  // stereo bus: identical, then different
  EXPECT_EQ(total(counts, 1, BLOCKS), 0);
  EXPECT_EQ(total(counts, 1, BLOCKS, true), 0);
  EXPECT_EQ(totalLocks(counts), 0);
}

// The same on a host that lends its thread pool: the request, the hand-over and the task the audio thread takes.
TEST_F(Allocation, NoneWhenTheHostsThreadPoolRunsTheChannels) {
  r318host::Host::Options options;
  options.threadPool = r318host::Host::Options::Pool::workers;
  r318host::Host lending(options);
  r318host::Instance instance(module(), lending);
  const auto counts = run(
      instance, [](int, r318host::InputEvents&) {}, [](int) { return true; });
  EXPECT_GT(lending.poolTasks, 0);
  EXPECT_EQ(total(counts, 1, BLOCKS), 0);
  EXPECT_EQ(total(counts, 1, BLOCKS, true), 0);
  EXPECT_GT(totalLocks(counts), 0);  // the test host's pool hands its tasks over under a lock: the count sees it
}

TEST_F(Allocation, NoneWhileAContinuousControlGlides) {
  // "A: Volume" automated every 0.5 s during the first 5 s, then left alone: the glides move the circuit in place.
  const int lastChange = 5 * RATE / BLOCK;
  const auto counts = run(
      [&](int b, r318host::InputEvents& e) {
        if (b > 0 && b <= lastChange && b % 94 == 0) e.paramValue(0, 2 + (b / 94) % 6);
      },
      [](int) { return false; });
  EXPECT_EQ(total(counts, 1, BLOCKS), 0);
  EXPECT_EQ(total(counts, 1, BLOCKS, true), 0);
  EXPECT_EQ(totalLocks(counts), 0);
}

// A switch's circuit is built off the audio thread while the old sound plays on. The host here calls faster than
// real time, so after each switch block it leaves the pause a real-time host's next blocks would give the builder;
// it waits for the spare itself, since how long a build takes depends on the machine (and on sanitizers).
TEST_F(Allocation, NoneWhenSwitchesFlip) {
  r318host::Host local;
  r318host::Instance instance(r318::createPlugin(local.clap()), local);
  r318::Plugin& p = *r318::Plugin::from(instance.plugin());
  int builtBefore = 0;
  const auto counts = run(
      instance,
      [&](int b, r318host::InputEvents& e) {
        if (b > 0 && b % 94 == 0) {
          builtBefore = p.rebuild.spares->built();
          e.paramValue(r318::P_CHANNEL, (b / 94) % 2);
          e.paramValue(r318::P_A_BRIGHT, (b / 188) % 2);
        }
        if (b % 94 == 1) {
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
          while (p.rebuild.spares->built() == builtBefore && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      },
      [](int b) { return b % 600 > 300; });
  EXPECT_EQ(total(counts, 1, BLOCKS), 0);
  EXPECT_EQ(total(counts, 1, BLOCKS, true), 0);
  EXPECT_EQ(totalLocks(counts), 0);
}

// An offline render calls as fast as it can: each switch waits for its spare within the call instead.
TEST_F(Allocation, NoneWhenSwitchesFlipInAnOfflineRender) {
  const auto* render = static_cast<const clap_plugin_render_t*>(plugin()->get_extension(plugin(), CLAP_EXT_RENDER));
  ASSERT_TRUE(render && render->set(plugin(), CLAP_RENDER_OFFLINE));
  const auto counts = run(
      [&](int b, r318host::InputEvents& e) {
        if (b > 0 && b % 47 == 0) e.paramValue(r318::P_B_FAT, (b / 47) % 2);
      },
      [](int b) { return b % 600 > 300; });
  EXPECT_EQ(total(counts, 1, BLOCKS), 0);
  EXPECT_EQ(total(counts, 1, BLOCKS, true), 0);
  EXPECT_EQ(totalLocks(counts), 0);
}

// Edits in the editor (values, knobs that glide, gestures, made on this thread between blocks) reach the
// amplifier and the host through the audio thread's blocks without a lock or an allocation. The instance is built
// in-process, as the editor's is.
TEST_F(Allocation, NoneAndNoLockWhileTheEditorEdits) {
  r318host::Host local;
  r318host::Instance instance(r318::createPlugin(local.clap()), local);
  r318::Plugin& p = *r318::Plugin::from(instance.plugin());
  const auto counts = run(
      instance,
      [&](int b, r318host::InputEvents&) {
        if (b % 3 == 0) p.gesture(r318::P_OUTPUT_LEVEL, true);
        p.setValue(r318::P_OUTPUT_LEVEL, -6 + (b % 11));
        if (b % 3 == 2) p.gesture(r318::P_OUTPUT_LEVEL, false);
        if (b % 50 == 0) p.setValue(r318::P_INPUT_REFERENCE, (b / 50) % 2);
        if (b % 7 == 0) p.setValue(r318::P_B_GAIN, 3 + (b / 7) % 5);  // a knob: it glides
      },
      [](int b) { return b % 200 > 100; });
  EXPECT_EQ(total(counts, 1, BLOCKS), 0);
  EXPECT_EQ(total(counts, 1, BLOCKS, true), 0);
  EXPECT_EQ(totalLocks(counts), 0);
  EXPECT_GT(local.flushRequests, 0);
}

// Cabinet responses loaded while playing (built on the builder thread, which this test waits for as a real-time
// host's next blocks would), switched on and off and trimmed: the audio thread takes each over and cross-fades
// without an allocation or a lock, and hands the old one back to the main thread, which frees it.
TEST_F(Allocation, NoneAndNoLockWhenCabinetResponsesSwap) {
  ResponseFiles files;
  const std::string paths[] = {files.write("a.wav", 3000, 1), files.write("b.wav", 8000, 2)};
  r318host::Host local;
  r318host::Instance instance(r318::createPlugin(local.clap()), local);
  r318::Plugin& p = *r318::Plugin::from(instance.plugin());
  const auto* cabinet = static_cast<const r318_plugin_cabinet_response_t*>(
      instance.plugin()->get_extension(instance.plugin(), R318_EXT_CABINET_RESPONSE));
  int loads = 0;
  const auto counts = run(
      instance,
      [&](int b, r318host::InputEvents& e) {
        if (b % 200 == 10) {
          ASSERT_TRUE(cabinet->load(instance.plugin(), paths[(b / 200) % 2].c_str()));
          p.cabinet.builder.join();
          ++loads;
        }
        if (b % 300 == 100) e.paramValue(r318::P_RESPONSE, 0);
        if (b % 300 == 130) e.paramValue(r318::P_RESPONSE, 1);
        if (b % 40 == 0) e.paramValue(r318::P_RESPONSE_LEVEL, -6 + b % 12);
        if (b % 20 == 0) instance.plugin()->on_main_thread(instance.plugin());  // frees what came back
      },
      [](int b) { return b % 400 > 200; });
  EXPECT_GT(loads, 8);
  EXPECT_EQ(p.cabinet.pending.load(), nullptr) << "every one taken over";
  EXPECT_EQ(total(counts, 1, BLOCKS), 0);
  EXPECT_EQ(total(counts, 1, BLOCKS, true), 0);
  EXPECT_EQ(totalLocks(counts), 0);
}
