// newAmp's cache of settled prototypes: concurrent builds, abort, and cheap copies of a cached key.
// Every test uses its own rate so that the process-wide cache starts cold for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>
#include <vector>

#include "amp/Amp.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::vector<float> outputOf(r318::Amp& a) {
  std::vector<float> b(2000);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<float>(0.3 * std::sin(0.05 * i));
  a.process(b.data(), static_cast<int>(b.size()));
  return b;
}

TEST(AmpCache, ConcurrentRequestsGetEqualCopiesAndLaterOnesAreFast) {
  double const rate = 44101;
  auto build = [rate] { return r318::newAmp(rate, 2, nullptr); };
  auto first = std::async(std::launch::async, build), second = std::async(std::launch::async, build);
  std::unique_ptr<r318::Amp> a = first.get(), b = second.get();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(outputOf(*a), outputOf(*b));

  auto const start = Clock::now();
  std::unique_ptr<r318::Amp> c = r318::newAmp(rate, 2, nullptr);
  EXPECT_LT(secondsSince(start), 0.1);  // a copy, not a build
  ASSERT_TRUE(c);
  EXPECT_EQ(c->rate, rate);
  EXPECT_EQ(c->os, 2);
  EXPECT_EQ(outputOf(*c), outputOf(*r318::newAmp(rate, 2, nullptr)));
}

TEST(AmpCache, AbortDuringTheBuildReturnsNullQuicklyAndCachesNothing) {
  double const rate = 96001;  // 4x: 0.5 s of settling at 384 kHz, far longer than the wait below
  // The best of three aborts: a builder thread that the scheduler happens to hold back on a busy machine says
  // nothing about how soon the build looks at the flag.
  double abortLatency = HUGE_VAL;
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::atomic<bool> abort{false};
    auto pending = std::async(std::launch::async, [&] { return r318::newAmp(rate, 4, &abort); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    auto const abortedAt = Clock::now();
    abort = true;
    EXPECT_EQ(pending.get(), nullptr);
    abortLatency = std::min(abortLatency, secondsSince(abortedAt));
  }

  std::atomic<bool> alreadySet{true};
  EXPECT_EQ(r318::newAmp(rate, 4, &alreadySet), nullptr);

  auto const buildStart = Clock::now();
  std::unique_ptr<r318::Amp> built = r318::newAmp(rate, 4, nullptr);  // the key was not poisoned
  double const fullBuild = secondsSince(buildStart);
  ASSERT_TRUE(built);
  EXPECT_TRUE(built->valid);
  // At most 2048 of the build's ~190,000 settling samples after the flag: judged against the full build on
  // the same machine, so a loaded machine or a sanitizer build slows both alike.
  EXPECT_LT(abortLatency, fullBuild / 10) << "full build " << fullBuild << " s";
}

TEST(AmpCache, FactorBelowOneSharesTheKeyOfOne) {
  std::unique_ptr<r318::Amp> a = r318::newAmp(22050, 0, nullptr);
  auto const start = Clock::now();
  std::unique_ptr<r318::Amp> b = r318::newAmp(22050, 1, nullptr);
  EXPECT_LT(secondsSince(start), 0.1);  // a copy, not a build
  EXPECT_EQ(a->os, 1);
  EXPECT_EQ(outputOf(*a), outputOf(*b));
}

}  // namespace
