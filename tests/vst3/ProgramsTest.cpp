// The factory presets as a VST3 host meets them over the real plug-in: one program list in the root unit, in the
// table's order, and a program change that loads each preset through the plug-in's preset-load, from the
// controller and from the audio thread's parameter changes, ending with a values-changed restart.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "face/EntryUse.h"
#include "plugin/FactoryPresets.h"
#include "tests/vst3/HostParts.h"
#include "vst3/Adapter.h"
#include "vst3/Text.h"

using namespace r318test::vst3;
using r318vst3::Adapter;
using r318vst3::ParamTable;

namespace {

const clap_plugin_entry_t* moduleEntry() {
  static void* handle = dlopen(R318_MODULE_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  return handle ? static_cast<const clap_plugin_entry_t*>(dlsym(handle, "clap_entry")) : nullptr;
}

class Programs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(entry, nullptr) << dlerror();
    ASSERT_TRUE(r318face::acquireEntry(*entry, R318_MODULE_PATH));
    adapter = new Adapter(*entry);
    ASSERT_EQ(adapter->initialize(nullptr), kResultOk);
    adapter->setComponentHandler(&handler);
  }
  void TearDown() override {
    adapter->terminate();
    adapter->release();
    r318face::releaseEntry(*entry);
  }
  // The plug-in's values as the controller reports them, against the table's over `before`.
  void expectValuesOf(int program, const std::vector<double>& before) {
    const r318::FactoryPreset& preset = r318::factoryPreset(program);
    SCOPED_TRACE(preset.key);
    std::vector<double> expected = before;
    std::string error;
    ASSERT_TRUE(r318::factoryPresetValues(preset, expected.data(), error)) << error;
    for (Vst::ParamID id = 0; id < r318::NUM_PARAMS; ++id)
      EXPECT_NEAR(adapter->normalizedParamToPlain(id, adapter->getParamNormalized(id)), expected[id], 1e-9)
          << r318::PD[id].name;
  }
  std::vector<double> values() {
    std::vector<double> v(r318::NUM_PARAMS);
    for (Vst::ParamID id = 0; id < r318::NUM_PARAMS; ++id)
      v[id] = adapter->normalizedParamToPlain(id, adapter->getParamNormalized(id));
    return v;
  }
  double normalizedProgram(int program) const { return program / double(r318::factoryPresetCount() - 1); }

  const clap_plugin_entry_t* entry = moduleEntry();
  Adapter* adapter = nullptr;
  RecordingHandler handler;
};

}  // namespace

TEST_F(Programs, OneListInTheRootUnitInTheTablesOrder) {
  const int n = r318::factoryPresetCount();
  ASSERT_EQ(adapter->getUnitCount(), 1);
  Vst::UnitInfo unit{};
  ASSERT_EQ(adapter->getUnitInfo(0, unit), kResultOk);
  EXPECT_EQ(unit.id, Vst::kRootUnitId);
  EXPECT_EQ(unit.parentUnitId, Vst::kNoParentUnitId);
  ASSERT_EQ(adapter->getProgramListCount(), 1);
  Vst::ProgramListInfo list{};
  ASSERT_EQ(adapter->getProgramListInfo(0, list), kResultOk);
  EXPECT_EQ(list.id, unit.programListId);
  ASSERT_EQ(list.programCount, n);
  for (int i = 0; i < n; ++i) {
    Vst::String128 name{};
    ASSERT_EQ(adapter->getProgramName(list.id, i, name), kResultOk);
    EXPECT_EQ(r318vst3::toUtf8(name), r318::factoryPreset(i).name);
  }
  Vst::String128 name{};
  EXPECT_NE(adapter->getProgramName(list.id, n, name), kResultOk);
  EXPECT_NE(adapter->getProgramName(list.id + 1, 0, name), kResultOk);

  const int32 count = adapter->getParameterCount();
  Vst::ParameterInfo info{};
  ASSERT_EQ(adapter->getParameterInfo(count - 1, info), kResultOk);
  EXPECT_EQ(info.id, ParamTable::PROGRAM_ID);
  EXPECT_TRUE(info.flags & Vst::ParameterInfo::kIsProgramChange);
  EXPECT_EQ(info.stepCount, n - 1);
  EXPECT_EQ(info.unitId, Vst::kRootUnitId);
}

TEST_F(Programs, SelectingEachProgramLoadsItsPresetAndRestartsTheValues) {
  adapter->setParamNormalized(19, adapter->plainParamToNormalized(19, 400));  // the instrument level stays
  for (int i = 0; i < r318::factoryPresetCount(); ++i) {
    const std::vector<double> before = values();
    handler.restarts.clear();
    ASSERT_EQ(adapter->setParamNormalized(ParamTable::PROGRAM_ID, normalizedProgram(i)), kResultOk);
    expectValuesOf(i, before);
    EXPECT_NEAR(adapter->getParamNormalized(ParamTable::PROGRAM_ID), normalizedProgram(i), 1e-12);
    ASSERT_FALSE(handler.restarts.empty());
    EXPECT_TRUE(handler.restarts.back() & Vst::kParamValuesChanged);
  }
  EXPECT_NEAR(adapter->normalizedParamToPlain(19, adapter->getParamNormalized(19)), 400, 1e-9);
}

// A program change among the audio thread's parameter changes loads on the main side, not in the block.
TEST_F(Programs, AProgramChangeWhileProcessingLoadsAwayFromTheAudioThread) {
  Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 256, 48000};
  ASSERT_EQ(adapter->setupProcessing(setup), kResultOk);
  ASSERT_EQ(adapter->setActive(true), kResultOk);
  ASSERT_EQ(adapter->setProcessing(true), kResultOk);
  const int program = r318::factoryPresetCount() - 1;
  const std::vector<double> before = values();
  Block b(2, 2, 256);
  ParamChanges changes;
  changes.add(ParamTable::PROGRAM_ID, 3, normalizedProgram(program));
  b.data.inputParameterChanges = &changes;
  adapter->process(b.data);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (adapter->getParamNormalized(ParamTable::PROGRAM_ID) == 0.0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  expectValuesOf(program, before);
  adapter->setProcessing(false);
  adapter->setActive(false);
}
