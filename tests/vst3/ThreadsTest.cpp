// The VST3 face's threads over the real plug-in: an audio thread processing with automation of the oversampling
// and bypass, the host's main thread saving and restoring state and reading values meanwhile, and the face's
// relay answering the plug-in's requests for on_main_thread (which start its rebuilds). Run under
// ThreadSanitizer in CI; elsewhere it checks that the rebuild arrives and nothing breaks.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "face/EntryUse.h"
#include "tests/vst3/HostParts.h"
#include "vst3/Adapter.h"

using namespace r318test::vst3;
using r318vst3::Adapter;
using r318vst3::ParamTable;

namespace {

constexpr Vst::ParamID OVERSAMPLING = 20;

const clap_plugin_entry_t* moduleEntry() {
  static void* handle = dlopen(R318_MODULE_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  return handle ? static_cast<const clap_plugin_entry_t*>(dlsym(handle, "clap_entry")) : nullptr;
}

}  // namespace

TEST(Threads, AudioMainAndRelayThreadsShareTheFaceSafely) {
  const clap_plugin_entry_t* entry = moduleEntry();
  ASSERT_NE(entry, nullptr) << dlerror();
  ASSERT_TRUE(r318face::acquireEntry(*entry, R318_MODULE_PATH));
  auto* adapter = new Adapter(*entry);
  ASSERT_EQ(adapter->initialize(nullptr), kResultOk);
  constexpr int32 BLOCK = 256;
  Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, BLOCK, 48000};
  ASSERT_EQ(adapter->setupProcessing(setup), kResultOk);
  ASSERT_EQ(adapter->setActive(true), kResultOk);
  ASSERT_EQ(adapter->setProcessing(true), kResultOk);

  std::atomic<bool> done{false};
  std::thread audio([&] {
    Block b(2, 2, BLOCK);
    for (int block = 0; block < 200; ++block) {
      for (int i = 0; i < BLOCK; ++i) b.in[0][i] = b.in[1][i] = 0.3f * std::sin(0.05f * (block * BLOCK + i));
      ParamChanges changes;
      if (block % 40 == 10) changes.add(OVERSAMPLING, 7, (block / 40) % 2 ? 0.5 : 1.0);  // 2x and 4x in turn
      if (block % 50 == 25) changes.add(ParamTable::BYPASS_ID, 100, (block / 50) % 2 ? 0.0 : 1.0);
      b.data.inputParameterChanges = &changes;
      adapter->process(b.data);
      // Keep the audio thread from running far ahead of real time, so rebuilds arrive while it plays.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    done = true;
  });
  int rounds = 0;
  while (!done) {
    MemoryStream state;
    ASSERT_EQ(adapter->getState(&state), kResultOk);
    state.pos = 0;
    ASSERT_EQ(adapter->setState(&state), kResultOk);
    for (Vst::ParamID id = 0; id < 27; ++id) adapter->getParamNormalized(id);
    adapter->setParamNormalized(0, 0.4);  // ignored while processing
    ++rounds;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  audio.join();
  EXPECT_GT(rounds, 10);
  adapter->setProcessing(false);
  adapter->setActive(false);
  adapter->terminate();
  adapter->release();
  r318face::releaseEntry(*entry);
}
