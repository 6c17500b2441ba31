// The built module as a VST3 host loads it: the bundle's binary, its entry points, the factory's one class, and
// the audio thread through the VST3 face: silence before activation, and not one allocation in the steady state,
// bypass switches included. This program replaces the global operator new and delete (exported, so the module's
// calls land here too).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include "tests/plugin/CountingAllocator.h"
#include "tests/vst3/HostParts.h"
#include "vst3/ParamTable.h"

using namespace r318test::vst3;

namespace {

constexpr const char* BINARY = R318_VST3_BUNDLE "/Contents/x86_64-linux/r318.so";

// The bundle's binary, opened and entered once for the whole program, as hosts keep a module.
class Module {
 public:
  static Module& get() {
    static Module m;
    return m;
  }
  IPluginFactory* factory = nullptr;

 private:
  Module() {
    handle_ = dlopen(BINARY, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle_) return;
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle_, "ModuleEntry"));
    auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(handle_, "GetPluginFactory"));
    if (entry && getFactory && entry(handle_)) factory = getFactory();
  }
  ~Module() {
    if (auto exit = reinterpret_cast<bool (*)()>(dlsym(handle_, "ModuleExit"))) exit();
  }
  void* handle_ = nullptr;
};

// One instance made by the factory, as its component, processor and controller.
struct Instance {
  Vst::IComponent* component = nullptr;
  Vst::IAudioProcessor* processor = nullptr;
  Vst::IEditController* controller = nullptr;

  Instance() {
    IPluginFactory* f = Module::get().factory;
    PClassInfo info;
    if (!f || f->getClassInfo(0, &info) != kResultOk) return;
    f->createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&component));
    if (!component) return;
    component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor));
    component->queryInterface(Vst::IEditController::iid, reinterpret_cast<void**>(&controller));
    component->initialize(nullptr);
  }
  ~Instance() {
    if (!component) return;
    component->terminate();
    controller->release();
    processor->release();
    component->release();
  }
  bool activate(double rate, int32 block, int32 mode = Vst::kRealtime) {
    Vst::ProcessSetup setup{mode, Vst::kSample32, block, rate};
    return processor->setupProcessing(setup) == kResultOk && component->setActive(true) == kResultOk &&
           processor->setProcessing(true) == kResultOk;
  }
};

}  // namespace

TEST(Module, OneAudioEffectClassAmongTheAmpSimulators) {
  IPluginFactory* f = Module::get().factory;
  ASSERT_NE(f, nullptr) << dlerror();
  PFactoryInfo factoryInfo;
  ASSERT_EQ(f->getFactoryInfo(&factoryInfo), kResultOk);
  EXPECT_STREQ(factoryInfo.vendor, "Wrenfield");
  EXPECT_TRUE(factoryInfo.flags & PFactoryInfo::kUnicode);
  ASSERT_EQ(f->countClasses(), 1);

  IPluginFactory2* f2 = nullptr;
  ASSERT_EQ(f->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&f2)), kResultOk);
  PClassInfo2 info;
  ASSERT_EQ(f2->getClassInfo2(0, &info), kResultOk);
  EXPECT_STREQ(info.category, kVstAudioEffectClass);
  EXPECT_STREQ(info.name, "Sorvane R318-212II Guitar Amp");
  EXPECT_STREQ(info.vendor, "Wrenfield");
  EXPECT_STREQ(info.version, "1.16");
  EXPECT_STREQ(info.subCategories, "Fx|Distortion|Amp Simulator");
  // The class id is in hosts' saved projects: it never changes.
  EXPECT_EQ(FUID::fromTUID(info.cid), FUID(0xC293C3D4, 0xC13E4167, 0x8B9E9BA4, 0x60BF075A));
  EXPECT_EQ(f2->getClassInfo2(1, &info), kInvalidArgument);

  void* obj = reinterpret_cast<void*>(1);
  TUID other = {};
  EXPECT_NE(f->createInstance(other, Vst::IComponent::iid, &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);
}

TEST(Module, TheComponentIsItsOwnControllerWithTheParametersBypassAndProgramChange) {
  Instance inst;
  ASSERT_NE(inst.controller, nullptr);
  TUID controllerClass;
  EXPECT_NE(inst.component->getControllerClassId(controllerClass), kResultOk);
  ASSERT_EQ(inst.controller->getParameterCount(), 31);
  Vst::ParameterInfo info;
  ASSERT_EQ(inst.controller->getParameterInfo(29, info), kResultOk);
  EXPECT_EQ(info.id, r318vst3::ParamTable::BYPASS_ID);
  EXPECT_TRUE(info.flags & Vst::ParameterInfo::kIsBypass);
  ASSERT_EQ(inst.controller->getParameterInfo(30, info), kResultOk);
  EXPECT_EQ(info.id, r318vst3::ParamTable::PROGRAM_ID);
  EXPECT_TRUE(info.flags & Vst::ParameterInfo::kIsProgramChange);
  EXPECT_EQ(inst.processor->getLatencySamples(), 31u);
  EXPECT_EQ(inst.processor->canProcessSampleSize(Vst::kSample32), kResultTrue);
}

TEST(Module, SilenceBeforeActivationAndAfterAStateThatBreaksOff) {
  Instance inst;
  Block early(2, 2, 128);
  std::fill(early.in[0].begin(), early.in[0].end(), 0.5f);
  EXPECT_EQ(inst.processor->process(early.data), kResultOk);
  EXPECT_EQ(early.out[0], std::vector<float>(128, 0.0f));

  // A state stream that fails after its first lines: what came loads, the rest takes its defaults.
  MemoryStream broken("0=7.5\n1=2\n2=9\n3=1\n");
  broken.failAt = 10;  // "0=7.5\n1=2\n", then an error
  EXPECT_EQ(inst.component->setState(&broken), kResultOk);
  EXPECT_EQ(inst.controller->getParamNormalized(0), 0.75);
  EXPECT_EQ(inst.controller->getParamNormalized(1), 0.2);
  EXPECT_EQ(inst.controller->getParamNormalized(2), 0.5);
}

TEST(Module, NoAllocationOnTheAudioThreadInTheSteadyStateBypassIncluded) {
  Instance inst;
  constexpr int RATE = 48000, BLOCK = 256, BLOCKS = 10 * RATE / BLOCK;
  ASSERT_TRUE(inst.activate(RATE, BLOCK));
  Block b(2, 2, BLOCK);
  ParamChanges none, on, off;
  on.add(r318vst3::ParamTable::BYPASS_ID, 17, 1.0);
  off.add(r318vst3::ParamTable::BYPASS_ID, 200, 0.0);
  long counted = 0, freed = 0;
  for (int block = 0; block < BLOCKS; ++block) {
    for (int i = 0; i < BLOCK; ++i) {
      const double t = double(block * BLOCK + i) / RATE;
      b.in[0][i] = b.in[1][i] =
          static_cast<float>(0.4 * std::sin(2 * M_PI * 110 * t) * std::exp(-3 * std::fmod(t, 1.0)));
    }
    // Bypassed from 3 s to 6 s: the plug-in hears silence and falls idle, then wakes up again.
    b.data.inputParameterChanges = block == 3 * RATE / BLOCK ? &on : block == 6 * RATE / BLOCK ? &off : &none;
    const long a0 = allocations, f0 = frees;
    counting = block > 0;  // the first block after activation applies every parameter at once
    inst.processor->process(b.data);
    counting = false;
    counted += allocations - a0;
    freed += frees - f0;
  }
  inst.processor->setProcessing(false);
  inst.component->setActive(false);
  EXPECT_EQ(counted, 0);
  EXPECT_EQ(freed, 0);
}

namespace {

using Signal = std::vector<float>;
constexpr Vst::ParamID OVERSAMPLING = 20;
constexpr int32 PERIOD = 256;  // 187.5 Hz at 48 kHz: blocks of one period follow each other without a jump

// One block of the period through `inst`, its left output appended to `heard`.
void playPeriod(Instance& inst, Signal& heard, Vst::IParameterChanges* changes = nullptr,
                Vst::ProcessContext* context = nullptr) {
  Block b(2, 2, PERIOD);
  for (int i = 0; i < PERIOD; ++i) b.in[0][i] = b.in[1][i] = static_cast<float>(0.5 * std::sin(2 * M_PI * i / PERIOD));
  b.data.inputParameterChanges = changes;
  b.data.processContext = context;
  inst.processor->process(b.data);
  heard.insert(heard.end(), b.out[0].begin(), b.out[0].end());
}

}  // namespace

// Values the host sets before activation, or sends with the first block, sound from the first sample: the
// oversampling factor among them, which needs amplifiers of its own.
TEST(Module, ValuesBeforeActivationOrWithTheFirstBlockSoundFromTheStart) {
  enum When { NEVER, BEFORE_ACTIVATION, WITH_THE_FIRST_BLOCK };
  auto render = [](When when) {
    Instance inst;
    if (when == BEFORE_ACTIVATION) inst.controller->setParamNormalized(OVERSAMPLING, 1.0);  // 4x
    EXPECT_TRUE(inst.activate(48000, PERIOD));
    ParamChanges fourTimes;
    fourTimes.add(OVERSAMPLING, 0, 1.0);
    Signal heard;
    for (int b = 0; b < 40; ++b) playPeriod(inst, heard, b == 0 && when == WITH_THE_FIRST_BLOCK ? &fourTimes : nullptr);
    inst.processor->setProcessing(false);
    inst.component->setActive(false);
    return heard;
  };
  const Signal before = render(BEFORE_ACTIVATION);
  EXPECT_NE(before, render(NEVER)) << "4x sounds different from the default 2x";
  EXPECT_EQ(render(WITH_THE_FIRST_BLOCK), before);
}

// A call that comes 300 ms late in the middle of the sound changes no sample in an offline render or when the
// host's continuous sample time runs on; a host that gives neither gets the wall clock's reset.
TEST(Module, ASlowCallChangesNothingOfflineOrOnTheHostsClock) {
  const struct {
    const char* host;
    int32 mode;
    bool continuousTime;
    bool same;
  } hosts[] = {{"offline", Vst::kOffline, false, true},
               {"continuous time", Vst::kRealtime, true, true},
               {"real time without a clock", Vst::kRealtime, false, false}};
  for (const auto& h : hosts) {
    auto render = [&](int pauseMs) {
      Instance inst;
      EXPECT_TRUE(inst.activate(48000, PERIOD, h.mode));
      Vst::ProcessContext context{};
      context.state = h.continuousTime ? Vst::ProcessContext::kContTimeValid : 0;
      context.sampleRate = 48000;
      context.continousTimeSamples = 4800;
      Signal heard;
      for (int b = 0; b < 60; ++b) {
        if (b == 30) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        playPeriod(inst, heard, nullptr, &context);
        context.continousTimeSamples += PERIOD;
      }
      inst.processor->setProcessing(false);
      inst.component->setActive(false);
      return heard;
    };
    const Signal steady = render(0), paused = render(300);
    EXPECT_EQ(paused == steady, h.same) << h.host;
  }
}
