// The VST3 face over a plug-in that records what it is asked: parameters and their sample offsets, blocks cut to
// the promised size, bypass, buffers and streams a host gets wrong, the editor's edits on their way to the host,
// latency, 64-bit samples, and the editor view on the host's run loop.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "face/BypassFade.h"
#include "tests/face/RecordingPlugin.h"
#include "tests/vst3/HostParts.h"
#include "vst3/Adapter.h"
#include "vst3/PlugView.h"
#include "vst3/Text.h"

using namespace r318test::vst3;
using r318test::recording::Event;
using r318test::recording::Plugin;
using r318vst3::Adapter;
using r318vst3::ParamTable;

namespace {

constexpr Vst::ParamID GAIN = 0, MODE = 3, DRIVE = 9, BYPASS = ParamTable::BYPASS_ID;
constexpr uint16_t VALUE = CLAP_EVENT_PARAM_VALUE;

class AdapterTest : public ::testing::Test {
 protected:
  AdapterTest() {
    Plugin::config = {};
    adapter = new Adapter(r318test::recording::recordingEntry());
  }
  ~AdapterTest() override {
    adapter->terminate();
    adapter->release();
    Plugin::config = {};
  }

  Plugin& plugin() { return *Plugin::current; }

  void start(double rate = 48000, int32 maxFrames = 256, int32 sampleSize = Vst::kSample32) {
    ASSERT_EQ(adapter->initialize(nullptr), kResultOk);
    Vst::ProcessSetup setup{Vst::kRealtime, sampleSize, maxFrames, rate};
    ASSERT_EQ(adapter->setupProcessing(setup), kResultOk);
    ASSERT_EQ(adapter->setActive(true), kResultOk);
    ASSERT_EQ(adapter->setProcessing(true), kResultOk);
  }

  // One block of `frames` frames of a constant input, with `changes`; returns the first output channel.
  std::vector<float> process(int32 frames, ParamChanges* changes = nullptr, float input = 0.5f) {
    Block b(2, 2, frames);
    for (auto& c : b.in) std::fill(c.begin(), c.end(), input);
    b.data.inputParameterChanges = changes;
    EXPECT_EQ(adapter->process(b.data), kResultOk);
    return b.out[0];
  }

  // Host objects the adapter holds on to: they outlive it.
  RecordingHandler handler;
  Frame frame;
  Adapter* adapter;
};

}  // namespace

TEST_F(AdapterTest, ParametersAreThePluginsThenTheHostsBypass) {
  ASSERT_EQ(adapter->initialize(nullptr), kResultOk);
  ASSERT_EQ(adapter->getParameterCount(), 4);
  struct Want {
    Vst::ParamID id;
    const char* title;
    int32 steps;
    double defaultNormalized;
    int32 flags;
  } want[] = {
      {GAIN, "Gain", 0, 0.5, Vst::ParameterInfo::kCanAutomate},
      {MODE, "Mode", 2, 0.5, Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsList},
      {DRIVE, "Drive (dB)", 0, 0.5, Vst::ParameterInfo::kCanAutomate},
      {BYPASS, "Bypass", 1, 0.0, Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsBypass},
  };
  for (int32 i = 0; i < 4; ++i) {
    Vst::ParameterInfo info{};
    ASSERT_EQ(adapter->getParameterInfo(i, info), kResultOk);
    EXPECT_EQ(info.id, want[i].id);
    EXPECT_EQ(r318vst3::toUtf8(info.title), want[i].title);
    EXPECT_EQ(info.units[0], 0);
    EXPECT_EQ(info.stepCount, want[i].steps);
    EXPECT_EQ(info.defaultNormalizedValue, want[i].defaultNormalized);
    EXPECT_EQ(info.flags, want[i].flags);
  }
  Vst::ParameterInfo info{};
  EXPECT_EQ(adapter->getParameterInfo(4, info), kInvalidArgument);
  EXPECT_EQ(adapter->getParameterInfo(-1, info), kInvalidArgument);
}

TEST_F(AdapterTest, ValuesAndTextsConvertThroughThePlugin) {
  ASSERT_EQ(adapter->initialize(nullptr), kResultOk);
  struct Case {
    Vst::ParamID id;
    double normalized, plain;
    const char* text;
  } cases[] = {
      {GAIN, 0.75, 1.5, "1.50 x"}, {DRIVE, 0.25, -6, "-6.00 dB"}, {MODE, 0.0, 0, "Soft"},   {MODE, 0.74, 1, "Hard"},
      {MODE, 1.0, 2, "Off"},       {BYPASS, 1.0, 1, "On"},        {GAIN, 7.0, 2, "2.00 x"},  // held to the range
  };
  for (const Case& c : cases) {
    EXPECT_EQ(adapter->normalizedParamToPlain(c.id, c.normalized), c.plain) << c.text;
    Vst::String128 text;
    ASSERT_EQ(adapter->getParamStringByValue(c.id, c.normalized, text), kResultOk);
    EXPECT_EQ(r318vst3::toUtf8(text), c.text);
    Vst::ParamValue back = -1;
    ASSERT_EQ(adapter->getParamValueByString(c.id, text, back), kResultOk) << c.text;
    EXPECT_EQ(back, adapter->plainParamToNormalized(c.id, c.plain)) << c.text;
  }
  Vst::String128 text;
  Vst::ParamValue v;
  EXPECT_EQ(adapter->getParamStringByValue(77, 0.5, text), kInvalidArgument);
  EXPECT_EQ(adapter->getParamValueByString(77, text, v), kInvalidArgument);
  EXPECT_EQ(adapter->setParamNormalized(77, 0.5), kInvalidArgument);
  EXPECT_EQ(adapter->getParamNormalized(77), 0.0);
}

TEST_F(AdapterTest, ChangesReachThePluginAtTheirSampleOffsets) {
  start();
  ParamChanges changes;
  changes.add(GAIN, 0, 0.25).add(GAIN, 100, 0.5).add(GAIN, 9999, 1.0);  // past the block: its last frame
  changes.add(MODE, 50, 1.0).add(MODE, 60, std::nan(""));               // NaN: dropped
  changes.add(77, 10, 0.5);                                             // no such parameter
  process(256, &changes);
  const std::vector<Event> want = {
      {VALUE, GAIN, 0.5, 0}, {VALUE, MODE, 2, 50}, {VALUE, GAIN, 1.0, 100}, {VALUE, GAIN, 2.0, 255}};
  EXPECT_EQ(plugin().events, want);
  EXPECT_EQ(adapter->getParamNormalized(GAIN), 1.0);
  EXPECT_EQ(plugin().misuses, 0);
}

TEST_F(AdapterTest, ABlockLongerThanPromisedIsCutIntoPiecesWithTheirOwnEvents) {
  start(48000, 256);
  ParamChanges changes;
  changes.add(GAIN, 10, 0.5).add(GAIN, 300, 1.0).add(GAIN, 700, 0.0);
  const auto out = process(700, &changes);
  EXPECT_EQ(plugin().blockSizes, (std::vector<uint32_t>{256, 256, 188}));
  const std::vector<Event> want = {{VALUE, GAIN, 1.0, 10}, {VALUE, GAIN, 2.0, 44}, {VALUE, GAIN, 0.0, 187}};
  EXPECT_EQ(plugin().events, want);
  EXPECT_EQ(plugin().misuses, 0);
  EXPECT_EQ(out[699], 0.0f);  // the recording plug-in applies a block's last value to the whole block
}

TEST_F(AdapterTest, ParameterChangesWithoutFramesStillArrive) {
  start();
  ParamChanges changes;
  changes.add(DRIVE, 0, 1.0);
  Vst::ProcessData flush;  // what hosts send to flush parameters: no frames, no buffers
  flush.inputParameterChanges = &changes;
  EXPECT_EQ(adapter->process(flush), kResultOk);
  EXPECT_EQ(plugin().events, (std::vector<Event>{{VALUE, DRIVE, 12, 0}}));
}

TEST_F(AdapterTest, HostMisbehaviourLeavesSilenceOrValidOutput) {
  ASSERT_EQ(adapter->initialize(nullptr), kResultOk);
  Block early(2, 2, 64);
  EXPECT_EQ(adapter->process(early.data), kResultOk);  // before setActive
  EXPECT_EQ(early.out[0], std::vector<float>(64, 0.0f));
  EXPECT_EQ(plugin().processCalls, 0);
  EXPECT_EQ(adapter->setProcessing(true), kResultFalse);

  Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 128, 48000};
  ASSERT_EQ(adapter->setupProcessing(setup), kResultOk);
  ASSERT_EQ(adapter->setActive(true), kResultOk);
  ASSERT_EQ(adapter->setActive(true), kResultOk);  // a second setActive(true): still one activation
  EXPECT_EQ(plugin().activations, 1);
  EXPECT_EQ(adapter->setupProcessing(setup), kResultFalse);  // not while active

  // No setProcessing(true) at all, then buffers a host gets wrong.
  Block noInput(2, 2, 128);
  noInput.data.numInputs = 0;
  noInput.data.inputs = nullptr;
  EXPECT_EQ(adapter->process(noInput.data), kResultOk);
  EXPECT_EQ(noInput.out[1], std::vector<float>(128, 0.0f));

  Block holes(2, 2, 128);
  holes.inPtr[1] = nullptr;
  holes.outPtr[0] = nullptr;
  std::fill(holes.in[0].begin(), holes.in[0].end(), 0.25f);
  EXPECT_EQ(adapter->process(holes.data), kResultOk);
  EXPECT_EQ(holes.out[1], std::vector<float>(128, 0.0f));  // the null input channel reads as silence

  Block noArrays(2, 2, 128);
  noArrays.inBus.channelBuffers32 = nullptr;
  noArrays.outBus.channelBuffers32 = nullptr;
  noArrays.data.numSamples = -5;
  EXPECT_EQ(adapter->process(noArrays.data), kResultOk);
  EXPECT_EQ(plugin().misuses, 0);
  EXPECT_EQ(plugin().starts, 1);
}

TEST_F(AdapterTest, BypassCrossFadesToTheInputDelayedByTheLatency) {
  start(48000, 512);
  ParamChanges gain;
  gain.add(GAIN, 0, 1.0);  // the plug-in doubles its input
  process(512, &gain);
  ParamChanges on;
  on.add(BYPASS, 100, 1.0);
  auto out = process(512, &on);
  EXPECT_EQ(out[99], 1.0f);  // processed up to the switch
  const uint32_t fade = static_cast<uint32_t>(std::lround(r318face::BypassFade::FADE_SECONDS * 48000));
  for (uint32_t i = 101; i < 512; ++i) ASSERT_LE(out[i], out[i - 1]) << i;  // a smooth way down, no jump
  EXPECT_EQ(adapter->getParamNormalized(BYPASS), 1.0);

  out = process(512);
  const uint32_t end = 100 + fade - 1 - 512;  // where the fade ends in this block
  EXPECT_GT(out[end - 1], 0.5f);
  EXPECT_EQ(out[end], 0.5f);  // the dry input, every bit
  EXPECT_EQ(out[511], 0.5f);
  EXPECT_GT(plugin().inputPeak, 0.0);
  process(512);
  EXPECT_EQ(plugin().inputPeak, 0.0);  // fully bypassed, the plug-in hears silence and may rest

  ParamChanges off;
  off.add(BYPASS, 0, 0.0);
  process(512, &off);
  out = process(512);
  EXPECT_EQ(out[0], 1.0f);
}

TEST_F(AdapterTest, TheEditorsEditsReachTheHostAndItsEchoesAreIgnoredMeanwhile) {
  start();
  adapter->setComponentHandler(&handler);
  IPlugView* view = adapter->createView(Vst::ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  view->setFrame(&frame);
  ASSERT_EQ(frame.timers.size(), 1u);

  // A drag: the gesture opens in one block, the value and the end come in later ones.
  plugin().editorQueue.push_back({CLAP_EVENT_PARAM_GESTURE_BEGIN, DRIVE, 0, 0});
  process(64);
  ParamChanges echo;
  echo.add(DRIVE, 0, 0.0);  // the host playing back an old value while the user drags
  plugin().events.clear();
  process(64, &echo);
  EXPECT_TRUE(plugin().events.empty());
  plugin().editorQueue.push_back({CLAP_EVENT_PARAM_VALUE, DRIVE, 6, 0});
  plugin().editorQueue.push_back({CLAP_EVENT_PARAM_GESTURE_END, DRIVE, 0, 0});
  process(64);
  frame.fire();
  const std::vector<Edit> want = {{'b', DRIVE, 0}, {'p', DRIVE, 0.75}, {'e', DRIVE, 0}};
  EXPECT_EQ(handler.edits, want);
  process(64, &echo);
  EXPECT_EQ(plugin().events.size(), 1u);  // the gesture has ended: the host's values count again

  // Not processing: an edit is flushed on the main thread right after the timer tick that made it.
  adapter->setProcessing(false);
  handler.edits.clear();
  plugin().editorEdit(GAIN, 0.5);
  frame.fire();
  EXPECT_EQ(handler.edits, (std::vector<Edit>{{'b', GAIN, 0}, {'p', GAIN, 0.25}, {'e', GAIN, 0}}));
  view->release();
}

TEST_F(AdapterTest, HostValuesReachThePluginOnlyWhenNotProcessing) {
  ASSERT_EQ(adapter->initialize(nullptr), kResultOk);
  EXPECT_EQ(adapter->setParamNormalized(GAIN, 0.25), kResultOk);
  EXPECT_EQ(plugin().values[0], 0.5);
  EXPECT_EQ(adapter->getParamNormalized(GAIN), 0.25);
  start();
  // While processing the host's own blocks carry the value; a late copy from its user interface does not.
  EXPECT_EQ(adapter->setParamNormalized(GAIN, 1.0), kResultOk);
  EXPECT_EQ(plugin().values[0], 0.5);
}

TEST_F(AdapterTest, StateIsThePluginsBytesAndBadStreamsAreHandled) {
  ASSERT_EQ(adapter->initialize(nullptr), kResultOk);
  adapter->setComponentHandler(&handler);
  plugin().values[0] = 0.125;
  MemoryStream saved;
  saved.piece = 3;  // a host stream that takes 3 bytes per call
  ASSERT_EQ(adapter->getState(&saved), kResultOk);
  EXPECT_EQ(saved.data, "0.125 1 0");

  MemoryStream load("1.75 2 -3");
  load.piece = 2;
  ASSERT_EQ(adapter->setState(&load), kResultOk);
  EXPECT_EQ(plugin().values[2], -3);
  EXPECT_EQ(handler.restarts, (std::vector<int32>{Vst::kParamValuesChanged}));

  MemoryStream empty;
  EXPECT_EQ(adapter->setState(&empty), kResultOk);  // an empty controller state: nothing to load
  EXPECT_EQ(plugin().values[0], 1.75);
  MemoryStream broken("0.5 0 0");
  broken.failAt = 0;
  EXPECT_EQ(adapter->setState(&broken), kResultFalse);
  EXPECT_EQ(adapter->setState(nullptr), kResultFalse);
  EXPECT_EQ(adapter->getState(nullptr), kResultFalse);
  EXPECT_EQ(plugin().values[0], 1.75);
}

TEST_F(AdapterTest, ALatencyChangeAsksTheHostToRestart) {
  Plugin::config.latency = 64;
  ASSERT_EQ(adapter->initialize(nullptr), kResultOk);
  adapter->setComponentHandler(&handler);
  EXPECT_EQ(adapter->getLatencySamples(), 64u);
  ASSERT_EQ(adapter->setActive(true), kResultOk);
  EXPECT_TRUE(handler.restarts.empty());
  adapter->setActive(false);
  Plugin::config.latency = 100;
  ASSERT_EQ(adapter->setActive(true), kResultOk);
  EXPECT_EQ(handler.restarts, (std::vector<int32>{Vst::kLatencyChanged}));
  EXPECT_EQ(adapter->getLatencySamples(), 100u);
}

TEST_F(AdapterTest, SixtyFourBitSamplesOnlyWhenThePluginTakesThem) {
  ASSERT_EQ(adapter->initialize(nullptr), kResultOk);
  EXPECT_EQ(adapter->canProcessSampleSize(Vst::kSample32), kResultTrue);
  EXPECT_EQ(adapter->canProcessSampleSize(Vst::kSample64), kResultFalse);
  adapter->terminate();

  Plugin::config.offers64 = true;
  start(48000, 64, Vst::kSample64);
  EXPECT_EQ(adapter->canProcessSampleSize(Vst::kSample64), kResultTrue);
  std::vector<double> in(64, 0.1234567890123), out(64);
  double* inPtr[] = {in.data()};
  double* outPtr[] = {out.data()};
  Vst::AudioBusBuffers inBus, outBus;
  inBus.numChannels = outBus.numChannels = 1;
  inBus.channelBuffers64 = inPtr;
  outBus.channelBuffers64 = outPtr;
  Vst::ProcessData data;
  data.symbolicSampleSize = Vst::kSample64;
  data.numSamples = 64;
  data.numInputs = data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  ASSERT_EQ(adapter->process(data), kResultOk);
  EXPECT_EQ(out[63], 0.1234567890123);  // gain 1, every bit through
}

TEST_F(AdapterTest, BusArrangementsAreMonoOrStereoAndFixedWhileActive) {
  ASSERT_EQ(adapter->initialize(nullptr), kResultOk);
  Vst::SpeakerArrangement mono = Vst::SpeakerArr::kMono, stereo = Vst::SpeakerArr::kStereo,
                          surround = Vst::SpeakerArr::k51;
  EXPECT_EQ(adapter->setBusArrangements(&mono, 1, &stereo, 1), kResultTrue);
  Vst::SpeakerArrangement got = 0;
  ASSERT_EQ(adapter->getBusArrangement(Vst::kInput, 0, got), kResultOk);
  EXPECT_EQ(got, mono);
  Vst::BusInfo bus{};
  ASSERT_EQ(adapter->getBusInfo(Vst::kAudio, Vst::kOutput, 0, bus), kResultOk);
  EXPECT_EQ(bus.channelCount, 2);
  EXPECT_EQ(r318vst3::toUtf8(bus.name), "Output");
  EXPECT_EQ(adapter->setBusArrangements(&surround, 1, &stereo, 1), kResultFalse);
  EXPECT_EQ(adapter->setBusArrangements(&stereo, 1, nullptr, 0), kResultFalse);
  ASSERT_EQ(adapter->setActive(true), kResultOk);
  EXPECT_EQ(adapter->setBusArrangements(&stereo, 1, &stereo, 1), kResultFalse);
  ASSERT_EQ(adapter->getBusArrangement(Vst::kInput, 0, got), kResultOk);
  EXPECT_EQ(got, mono);
  EXPECT_EQ(adapter->getBusCount(Vst::kEvent, Vst::kInput), 0);
  EXPECT_EQ(adapter->getBusInfo(Vst::kAudio, Vst::kInput, 1, bus), kInvalidArgument);
}

TEST_F(AdapterTest, TheRelayCallsTheMainThreadCallbackWhenThePluginAsks) {
  ASSERT_EQ(adapter->initialize(nullptr), kResultOk);
  const clap_host_t* host = plugin().host;
  for (int i = 0; i < 3; ++i) host->request_callback(host);
  for (int waited = 0; plugin().mainThreadCalls == 0 && waited < 2000; waited += 5)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(plugin().mainThreadCalls, 1);
  EXPECT_LE(plugin().mainThreadCalls, 3);
}

TEST_F(AdapterTest, TheViewEmbedsTheEditorAndRunsItsTimerOnTheHostsRunLoop) {
  ASSERT_EQ(adapter->initialize(nullptr), kResultOk);
  IPlugView* view = adapter->createView(Vst::ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(adapter->createView(Vst::ViewType::kEditor), nullptr);  // one editor at a time
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
  ViewRect size;
  ASSERT_EQ(view->getSize(&size), kResultOk);  // before it is attached, as hosts ask
  EXPECT_EQ(size.getWidth(), 400);

  ASSERT_EQ(view->setFrame(&frame), kResultOk);
  ASSERT_EQ(frame.timers.size(), 1u);
  EXPECT_EQ(frame.timers[0].ms, 33u);
  frame.fire();
  frame.fire();
  EXPECT_EQ(plugin().timerTicks, 2);

  ASSERT_EQ(view->attached(reinterpret_cast<void*>(0x4a0001), kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_EQ(plugin().parent.x11, 0x4a0001u);
  ViewRect wanted(10, 20, 10 + 1000, 20 + 10);
  ASSERT_EQ(view->canResize(), kResultTrue);
  ASSERT_EQ(view->checkSizeConstraint(&wanted), kResultTrue);
  EXPECT_EQ(wanted.left, 10);
  EXPECT_EQ(wanted.getWidth(), 800);
  EXPECT_EQ(wanted.getHeight(), 400);
  ASSERT_EQ(view->onSize(&wanted), kResultOk);
  ASSERT_EQ(view->removed(), kResultOk);
  view->setFrame(nullptr);
  EXPECT_TRUE(frame.timers.empty());
  view->release();
  const std::vector<std::string> calls = {"create", "set_parent", "show", "set_size 800x400", "hide", "destroy"};
  EXPECT_EQ(plugin().guiCalls, calls);
  IPlugView* again = adapter->createView(Vst::ViewType::kEditor);  // closed, it opens again
  ASSERT_NE(again, nullptr);
  again->release();
}
