// The faces' client of one plug-in: creation through an entry, the lifecycle a host must keep, and the host
// services the plug-in asks for, against the recording plug-in and against the built module.
#include <gtest/gtest.h>

#include "face/ClapClient.h"
#include "face/EntryUse.h"
#include "face/EventLists.h"
#include "face/FaceHost.h"
#include "face/StateStreams.h"
#include "tests/face/RecordingPlugin.h"
#include "tools/host/r318host.h"

using r318face::ClapClient;
using r318test::recording::Plugin;

namespace {

struct Services : r318face::HostServices {
  int callbacks = 0, flushes = 0, latencyChanges = 0;
  void requestCallback() override { ++callbacks; }
  void requestFlush() override { ++flushes; }
  void latencyChanged() override { ++latencyChanges; }
};

const clap_process_t silentBlock(uint32_t frames) {
  clap_process_t p{};
  p.frames_count = frames;
  p.in_events = r318host::emptyInputEvents();
  p.out_events = r318host::discardingOutputEvents();
  return p;
}

class Recording : public ::testing::Test {
 protected:
  Services services;
  r318face::FaceHost host{services, "test face"};
  std::unique_ptr<ClapClient> client = ClapClient::create(r318test::recording::recordingEntry(), host);
  Plugin& plugin = *Plugin::current;
};

}  // namespace

TEST(ClapClientCreate, RefusesEntriesWithoutTheFactoryOrThePlugin) {
  Services services;
  r318face::FaceHost host(services, "test face");
  const clap_plugin_entry_t noFactory = {CLAP_VERSION_INIT, nullptr, nullptr,
                                         [](const char*) -> const void* { return nullptr; }};
  EXPECT_EQ(ClapClient::create(noFactory, host), nullptr);
  EXPECT_EQ(ClapClient::create(r318test::recording::recordingEntry(), host, "test.other"), nullptr);
  EXPECT_NE(ClapClient::create(r318test::recording::recordingEntry(), host, "test.recording"), nullptr);
}

TEST_F(Recording, ActivatingAgainWithTheSameSettingsKeepsTheInstanceRunning) {
  ASSERT_TRUE(client->activate(48000, 1, 512));
  ASSERT_TRUE(client->activate(48000, 1, 512));
  EXPECT_EQ(plugin.activations, 1);
  ASSERT_TRUE(client->startProcessing());
  ASSERT_TRUE(client->activate(44100, 1, 512));  // new rate: stopped, deactivated, activated anew
  EXPECT_EQ(plugin.activations, 2);
  EXPECT_EQ(plugin.stops, 1);
  EXPECT_FALSE(client->isProcessing());
  EXPECT_EQ(client->sampleRate(), 44100);
}

TEST_F(Recording, ProcessStartsProcessingFirstAndRefusesWhileInactive) {
  const clap_process_t block = silentBlock(0);
  EXPECT_EQ(client->process(block), CLAP_PROCESS_ERROR);
  EXPECT_EQ(plugin.processCalls, 0);
  ASSERT_TRUE(client->activate(48000, 1, 512));
  EXPECT_EQ(client->process(block), CLAP_PROCESS_CONTINUE);
  EXPECT_EQ(client->process(block), CLAP_PROCESS_CONTINUE);
  EXPECT_EQ(plugin.starts, 1);
  EXPECT_EQ(plugin.misuses, 0);
  client.reset();  // stops and deactivates before destroying
}

TEST_F(Recording, ChannelsAreConfiguredOnlyWhileInactive) {
  EXPECT_TRUE(client->configureChannels(1, 2));
  EXPECT_EQ(client->channels(true), 1u);
  EXPECT_EQ(client->channels(false), 2u);
  EXPECT_FALSE(client->configureChannels(2, 3));
  EXPECT_EQ(client->channels(true), 1u);
  ASSERT_TRUE(client->activate(48000, 1, 512));
  EXPECT_FALSE(client->configureChannels(2, 2));
  EXPECT_EQ(client->channels(true), 1u);
}

TEST_F(Recording, LatencyAndItsChangeReachTheFace) {
  Plugin::config.latency = 64;
  ASSERT_TRUE(client->activate(48000, 1, 512));
  EXPECT_EQ(client->latencySamples(), 64u);
  EXPECT_EQ(services.latencyChanges, 1);
  Plugin::config = {};
}

TEST(EntryUse, InitialisesOnFirstUseAndDeinitialisesAfterTheLast) {
  static int inits, deinits;
  static bool refuse;
  inits = deinits = 0;
  refuse = true;
  static const clap_plugin_entry_t entry = {CLAP_VERSION_INIT, [](const char*) { return ++inits, !refuse; },
                                            [] { ++deinits; }, [](const char*) -> const void* { return nullptr; }};
  EXPECT_FALSE(r318face::acquireEntry(entry, "/x.so"));
  refuse = false;
  EXPECT_TRUE(r318face::acquireEntry(entry, "/x.so"));
  EXPECT_TRUE(r318face::acquireEntry(entry, "/x.so"));
  EXPECT_EQ(inits, 2);
  r318face::releaseEntry(entry);
  EXPECT_EQ(deinits, 0);
  r318face::releaseEntry(entry);
  r318face::releaseEntry(entry);  // one release too many changes nothing
  EXPECT_EQ(deinits, 1);
}

// The built module through its own entry, as the VST3 and LV2 faces meet it.
class Module : public ::testing::Test {
 protected:
  static const r318host::Module& module() {
    static r318host::Module m(R318_MODULE_PATH);
    return m;
  }
  Services services;
  r318face::FaceHost host{services, "test face"};
  std::unique_ptr<ClapClient> client = ClapClient::create(module().entry(), host);
};

TEST_F(Module, HoldsTheTablesTheFacesUse) {
  ASSERT_NE(client, nullptr);
  EXPECT_STREQ(client->descriptor().name, "Sorvane R318-212II Guitar Amp");
  EXPECT_NE(client->params, nullptr);
  EXPECT_NE(client->state, nullptr);
  EXPECT_NE(client->latency, nullptr);
  EXPECT_NE(client->audioPorts, nullptr);
  EXPECT_NE(client->configurablePorts, nullptr);
  EXPECT_EQ(client->paramCount(), 29u);
  EXPECT_EQ(client->latencySamples(), 31u);
  EXPECT_EQ(client->channels(true), 2u);
}

TEST_F(Module, AskForAnotherOversamplingWhileActiveAndTheMainThreadIsCalledFor) {
  ASSERT_TRUE(client->activate(48000, 1, 256));
  r318face::InputEventList events;
  events.reserve(4);
  events.push(20, 2.0, 0);  // "Oversampling (distortion)": 4x
  client->flush(events.clap(), r318host::discardingOutputEvents());
  EXPECT_EQ(services.callbacks, 1);
  client->onMainThread();  // starts the rebuild; deactivation stops it
  client->deactivate();
}

TEST_F(Module, StateRoundTripsThroughTheFacesStreams) {
  r318face::InputEventList events;
  events.reserve(4);
  events.push(0, 7.25, 0);
  events.push(6, 1.0, 0);
  client->flush(events.clap(), r318host::discardingOutputEvents());
  r318face::StateWriter writer;
  ASSERT_TRUE(client->save(*writer.clap()));

  auto other = ClapClient::create(module().entry(), host);
  r318face::StateReader reader(writer.data().data(), writer.data().size(), 10);
  ASSERT_TRUE(other->load(*reader.clap()));
  EXPECT_EQ(reader.served(), writer.data().size());
  double volume = 0, channel = 0;
  ASSERT_TRUE(other->paramValue(0, volume));
  ASSERT_TRUE(other->paramValue(6, channel));
  EXPECT_EQ(volume, 7.25);
  EXPECT_EQ(channel, 1.0);
}
