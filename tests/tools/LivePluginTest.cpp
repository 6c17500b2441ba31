// The plug-in as `r318 play` runs it, without a server: a thread of the test stands in for the server's
// process callback. The fake module outputs NaN when it is processed while inactive or with a block larger
// than it was activated for, so any slip in the hand-over between the threads shows as a bad sample.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include "tests/dk/AllocationCounter.h"
#include "tools/r318/LivePlugin.h"
#include "tools/r318/PluckedString.h"

namespace {

using r318cli::LivePlugin;
using r318cli::PluginSession;

constexpr uint32_t LATENCY = 31;  // the fake module's

bool waitFor(const std::function<bool()>& done, double seconds = 20) {
  auto const end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

struct Block {
  std::vector<float> in, left, right;
  explicit Block(uint32_t frames, float value = 0.5f) : in(frames, value), left(frames, -1), right(frames, -1) {}
  void run(LivePlugin& live) { live.process(in.data(), left.data(), right.data(), static_cast<uint32_t>(in.size())); }
  bool silent() const {
    for (size_t i = 0; i < in.size(); ++i)
      if (left[i] != 0 || right[i] != 0) return false;
    return true;
  }
};

TEST(LivePlugin, PlaysTheInputDelayedOnBothSidesAndSilenceWhileInactiveOrOversized) {
  PluginSession session(R318_FAKE_CLAP);
  LivePlugin live(session);
  Block block(64);
  for (size_t i = 0; i < block.in.size(); ++i) block.in[i] = 0.01f * i;
  block.run(live);
  EXPECT_TRUE(block.silent()) << "not started yet";

  live.start(48000, 64);
  EXPECT_EQ(live.latency(), LATENCY);
  block.run(live);
  for (size_t i = 0; i < block.in.size(); ++i) {
    float const expected = i < LATENCY ? 0.0f : block.in[i - LATENCY];
    ASSERT_EQ(block.left[i], expected) << i;
    ASSERT_EQ(block.right[i], expected) << i;
  }

  Block large(65);
  large.run(live);
  EXPECT_TRUE(large.silent()) << "a block larger than promised";
  EXPECT_TRUE(live.follow(48000, 64)) << "restarts for the larger blocks the server sends";
  EXPECT_EQ(live.maxFrames(), 65u);
  large.run(live);
  EXPECT_FALSE(large.silent());

  Block bad(64, NAN);
  bad.run(live);
  EXPECT_EQ(live.nonFiniteSamples(), 64) << "NaN input is played as silence and counted";
  for (size_t i = 0; i < bad.left.size(); ++i)
    ASSERT_EQ(bad.left[i], i < LATENCY ? 0.5f : 0.0f) << "the block before, then the silence played for NaN: " << i;

  live.stop();
  block.run(live);
  EXPECT_TRUE(block.silent()) << "stopped";
}

// The server changes its rate and block size while its thread keeps calling; the main thread follows.
TEST(LivePlugin, FollowsTheServerWhileItsThreadKeepsCalling) {
  PluginSession session(R318_FAKE_CLAP);
  LivePlugin live(session);
  live.start(48000, 64);
  std::atomic<uint32_t> serverFrames{64};
  std::atomic<bool> running{true};
  std::atomic<long> loudBlocks{0};
  std::thread server([&] {
    while (running) {
      Block block(serverFrames.load());
      block.run(live);
      if (block.left.back() == 0.5f) ++loudBlocks;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  auto const playsAgain = [&] {
    long const before = loudBlocks.load();
    return waitFor([&] { return loudBlocks.load() > before + 3; });
  };
  EXPECT_TRUE(playsAgain());
  EXPECT_FALSE(live.follow(48000, 64)) << "nothing changed";
  EXPECT_TRUE(live.follow(44100, 64));
  EXPECT_EQ(live.rate(), 44100);
  EXPECT_TRUE(playsAgain());
  serverFrames = 256;
  EXPECT_TRUE(live.follow(44100, 256));
  EXPECT_EQ(live.maxFrames(), 256u);
  EXPECT_TRUE(playsAgain());
  running = false;
  server.join();
  EXPECT_EQ(live.nonFiniteSamples(), 0) << "the module was processed while inactive or with too large a block";
}

// A server that went away calls no more; stopping must not wait for it forever.
TEST(LivePlugin, StopsWhenTheServerHasStoppedCalling) {
  PluginSession session(R318_FAKE_CLAP);
  LivePlugin live(session);
  for (int calls : {0, 3}) {
    live.start(48000, 64);
    Block block(64);
    for (int i = 0; i < calls; ++i) block.run(live);
    auto const begin = std::chrono::steady_clock::now();
    live.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2)) << calls << " calls";
    EXPECT_FALSE(live.active());
  }
}

// The audio thread's part allocates nothing: with the fake module not even while starting, restarting or
// refusing a block; with the plug-in, nothing in any block (the plug-in's own threads may, meanwhile).
TEST(LivePlugin, AllocatesNothingOnTheAudioThread) {
  {
    PluginSession session(R318_FAKE_CLAP);
    LivePlugin live(session);
    live.start(48000, 64);
    Block block(64), large(128);
    long const before = allocations.load();
    for (int i = 0; i < 100; ++i) (i % 10 == 5 ? large : block).run(live);
    EXPECT_EQ(allocations.load() - before, 0);
  }
  PluginSession session(R318_CLAP);
  session.setParameters(session.resolve({"Channel (A/B)=B", "Reverb=4"}));
  LivePlugin live(session);
  constexpr int RATE = 48000;
  constexpr uint32_t FRAMES = 256;
  long const beforeStart = threadAllocations;
  live.start(RATE, FRAMES);
  long const first = threadAllocations - beforeStart;
  std::vector<float> guitar(2 * RATE);
  r318cli::addPluck({0.05, 1.5, 45, 0.9, false}, RATE, 3, guitar);
  Block block(FRAMES);
  long counted = 0;
  float loudest = 0;
  for (size_t at = 0; at + FRAMES <= guitar.size(); at += FRAMES) {
    std::copy(guitar.begin() + at, guitar.begin() + at + FRAMES, block.in.begin());
    long const before = threadAllocations;
    block.run(live);
    counted += threadAllocations - before;
    for (float s : block.left) loudest = std::max(loudest, std::fabs(s));
  }
  EXPECT_GT(first, 0) << "the module's own allocations are not seen: the count below proves nothing";
  EXPECT_GT(loudest, 0.01f);
  EXPECT_EQ(counted, 0);
}

}  // namespace
