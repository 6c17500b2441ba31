#pragma once
// The plug-in as a VST3 host sees it: one object that is component, audio processor and edit controller at
// once, over one instance of the plug-in created through its CLAP entry. It speaks to the plug-in only in CLAP
// calls; hosts that ask the component and the controller for their state get the plug-in's own CLAP state
// bytes from both, and load them through either.
#include <atomic>
#include <memory>
#include <mutex>

#include <clap/entry.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <string>
#include <vector>

#include "face/ClapClient.h"
#include "face/EventLists.h"
#include "face/FaceHost.h"
#include "face/PresetIndex.h"
#include "vst3/BlockProcessor.h"
#include "vst3/MainThreadRelay.h"
#include "vst3/ParamTable.h"
#include "vst3/RunLoopTimers.h"

namespace r318vst3 {

class PlugView;

class Adapter final : public Steinberg::Vst::IComponent,
                      public Steinberg::Vst::IAudioProcessor,
                      public Steinberg::Vst::IEditController,
                      public Steinberg::Vst::IProcessContextRequirements,
                      public Steinberg::Vst::IUnitInfo,
                      private r318face::HostServices {
 public:
  using tresult = Steinberg::tresult;
  using int32 = Steinberg::int32;
  using uint32 = Steinberg::uint32;
  using TBool = Steinberg::TBool;
  using ParamID = Steinberg::Vst::ParamID;
  using ParamValue = Steinberg::Vst::ParamValue;

  // How long the plug-in's output may ring on after its input falls silent: the spring reverb (measured with
  // the reverb at 10 and a guitar near full scale on channel B, the output is below -100 dBFS 4.0 s later),
  // then a loaded cabinet response, at most 2 s long.
  static constexpr double TAIL_SECONDS = 6.0;

  // Starts with one reference, which the caller owns. `entry` must stay initialised while the adapter lives.
  explicit Adapter(const clap_plugin_entry_t& entry);

  // FUnknown [thread-safe]
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override;
  uint32 PLUGIN_API release() override;

  // IPluginBase [main-thread]. Hosts that initialise the component and the controller separately initialise
  // this object twice; it counts, and lets the plug-in go with the last terminate.
  tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  tresult PLUGIN_API terminate() override;

  // IComponent [main-thread]
  tresult PLUGIN_API getControllerClassId(Steinberg::TUID classId) override;
  tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override;
  int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
  tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 index,
                                Steinberg::Vst::BusInfo& bus) override;
  tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& in, Steinberg::Vst::RoutingInfo& out) override;
  tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 index,
                                 TBool state) override;
  tresult PLUGIN_API setActive(TBool state) override;
  // Shared by IComponent and IEditController: both carry the plug-in's CLAP state bytes.
  tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
  tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

  // IAudioProcessor
  // [main-thread & !active]
  tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, int32 numIns,
                                        Steinberg::Vst::SpeakerArrangement* outputs, int32 numOuts) override;
  tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, int32 index,
                                       Steinberg::Vst::SpeakerArrangement& arr) override;
  tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override;
  uint32 PLUGIN_API getLatencySamples() override;
  tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  // [main-thread or audio-thread & active]
  tresult PLUGIN_API setProcessing(TBool state) override;
  // [audio-thread]
  tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
  uint32 PLUGIN_API getTailSamples() override;

  // IProcessContextRequirements: the plug-in needs no transport or tempo.
  uint32 PLUGIN_API getProcessContextRequirements() override { return 0; }

  // IEditController [main-thread]
  tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
  int32 PLUGIN_API getParameterCount() override;
  tresult PLUGIN_API getParameterInfo(int32 paramIndex, Steinberg::Vst::ParameterInfo& info) override;
  tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                           Steinberg::Vst::String128 string) override;
  tresult PLUGIN_API getParamValueByString(ParamID id, Steinberg::Vst::TChar* string,
                                           ParamValue& valueNormalized) override;
  ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
  ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) override;
  ParamValue PLUGIN_API getParamNormalized(ParamID id) override;
  tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override;
  tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
  Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

  // IUnitInfo [main-thread]: one root unit with one program list, the factory presets in the module's order,
  // which only ever grows at its end (hosts store program numbers).
  static constexpr Steinberg::Vst::ProgramListID PROGRAM_LIST_ID = 1;
  int32 PLUGIN_API getUnitCount() override { return 1; }
  tresult PLUGIN_API getUnitInfo(int32 unitIndex, Steinberg::Vst::UnitInfo& info) override;
  int32 PLUGIN_API getProgramListCount() override;
  tresult PLUGIN_API getProgramListInfo(int32 listIndex, Steinberg::Vst::ProgramListInfo& info) override;
  tresult PLUGIN_API getProgramName(Steinberg::Vst::ProgramListID listId, int32 programIndex,
                                    Steinberg::Vst::String128 name) override;
  tresult PLUGIN_API getProgramInfo(Steinberg::Vst::ProgramListID listId, int32 programIndex,
                                    Steinberg::Vst::CString attributeId, Steinberg::Vst::String128 value) override;
  tresult PLUGIN_API hasProgramPitchNames(Steinberg::Vst::ProgramListID listId, int32 programIndex) override;
  tresult PLUGIN_API getProgramPitchName(Steinberg::Vst::ProgramListID listId, int32 programIndex,
                                         Steinberg::int16 midiPitch, Steinberg::Vst::String128 name) override;
  Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() override { return Steinberg::Vst::kRootUnitId; }
  tresult PLUGIN_API selectUnit(Steinberg::Vst::UnitID id) override;
  tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 busIndex,
                                  int32 channel, Steinberg::Vst::UnitID& unitId) override;
  tresult PLUGIN_API setUnitProgramData(int32 listOrUnitId, int32 programIndex, Steinberg::IBStream* data) override;

  // For the editor view [main-thread]: the plug-in's GUI extension and the lock its calls take.
  const r318face::ClapClient* client() const { return client_.get(); }
  std::recursive_mutex& mainLock() { return mainMutex_; }
  void attachRunLoop(Steinberg::Linux::IRunLoop* loop);
  void viewClosed(PlugView* view);

 private:
  ~Adapter();

  // HostServices: what the plug-in asks of its host.
  void requestCallback() override { relay_.request(); }
  void requestRestart() override;
  void requestFlush() override;
  void rescanParams(clap_param_rescan_flags flags) override;
  void latencyChanged() override;
  bool registerTimer(uint32_t periodMs, clap_id* id) override;
  bool unregisterTimer(clap_id id) override;

  // [main-thread, under mainMutex_] Hands what the plug-in left for the host to it: a flush it asked for,
  // its editor's edits, a restart. Runs after every call into the plug-in that may leave such things.
  void serviceHost();
  void flushOnMainThread(const r318face::InputEventList* values);
  void reportEdit(const r318face::ParamEvent& event);
  bool mayFlushHere() const;
  void tick(clap_id timer);
  // [main-thread, under mainMutex_] Loads factory preset `index` through the plug-in's preset-load; the
  // plug-in's rescan of the values becomes a values-changed restart for the host.
  bool loadProgram(int32 index);

  std::atomic<uint32> refs_{1};
  const clap_plugin_entry_t& entry_;
  r318face::FaceHost host_;
  // Serialises the face's main-thread calls into the plug-in: the host's own, the relay's and the timers'.
  std::recursive_mutex mainMutex_;
  std::unique_ptr<r318face::ClapClient> client_;
  int initializations_ = 0;
  ParamTable params_;
  std::vector<r318face::IndexedPreset> programs_;  // read at initialize, through the preset-discovery factory
  std::atomic<int32> selectedProgram_{0};
  BlockProcessor block_;
  MainThreadRelay relay_;
  RunLoopTimers timers_;
  Steinberg::IPtr<Steinberg::Vst::IComponentHandler> handler_;
  Steinberg::Vst::ProcessSetup setup_{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 4096, 48000.0};
  bool supports64_ = false;
  uint32 reportedLatency_ = 0;
  bool latencyReported_ = false;          // the host has asked for the latency: a change must be announced
  std::atomic<int32> pendingRestart_{0};  // RestartFlags the host has still to be told
  std::atomic<bool> flushWanted_{false};
  r318face::InputEventList mainValues_;
  r318face::OutputEventList mainEdits_;
  PlugView* view_ = nullptr;
};

}  // namespace r318vst3
