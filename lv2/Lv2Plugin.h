#pragma once
// One LV2 plug-in instance: a CLAP instance made through the module's clap_entry, and what carries LV2's
// calls over to CLAP's: parameter ports into events at the block's start, audio ports into buffers (long
// runs in pieces), the cabinet response's path property into the plug-in's own extension, lv2:enabled into a click-free
// bypass, free-wheeling into the steady time of CLAP's process call, state as the CLAP state bytes, and the plug-in's
// main-thread requests. LV2's instantiation threading class is CLAP's main thread here.
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "face/AudioPort.h"
#include "face/BypassFade.h"
#include "face/ClapClient.h"
#include "face/EventLists.h"
#include "face/FaceHost.h"
#include "lv2/CabinetPath.h"
#include "lv2/ControlPorts.h"
#include "lv2/EditorLink.h"
#include "lv2/MainThreadCalls.h"
#include "lv2/PortLayout.h"
#include "lv2/TransportClock.h"
#include "lv2/Variants.h"

namespace r318lv2 {

class Lv2Plugin final : public r318face::HostServices {
 public:
  // Longer runs reach the plug-in in pieces of this many frames, the most it is activated for.
  static constexpr uint32_t MAX_FRAMES = 4096;

  // [main-thread] Null when the CLAP plug-in cannot be made.
  static std::unique_ptr<Lv2Plugin> create(const Variant& variant, double sampleRate,
                                           const LV2_Feature* const* features);
  ~Lv2Plugin() override;
  Lv2Plugin(const Lv2Plugin&) = delete;
  Lv2Plugin& operator=(const Lv2Plugin&) = delete;

  // [audio-thread]
  void connect(uint32_t port, void* data) noexcept;
  // [main-thread]
  void activate();
  void deactivate();
  // [audio-thread & active]
  void run(uint32_t frames) noexcept;
  // [main-thread] The CLAP state bytes as one property, and the cabinet response's path beside them; without
  // urid:map there is nothing to store them as. `features` are the host's for this call.
  LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle, const LV2_Feature* const* features);
  LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                           const LV2_Feature* const* features);
  // [worker-thread] The host's work() for a main-thread request.
  void work() { mainThreadCall(); }

  // For an editor of the same process (instance access).
  r318face::ClapClient& clap() { return *clap_; }
  EditorLink& editorLink() { return link_; }
  const PortLayout& layout() const { return layout_; }

 private:
  Lv2Plugin(const Variant& variant, double sampleRate, const LV2_Feature* const* features);
  bool prepare();
  void runPiece(uint32_t offset, uint32_t frames) noexcept;
  void takeBypassPort() noexcept;
  void forwardEdits() noexcept;
  void silence(uint32_t frames) noexcept;
  void mainThreadCall();

  // HostServices: what the plug-in asks of its host.
  void requestCallback() override { calls_->request(); }
  bool registerTimer(uint32_t periodMs, clap_id* id) override;
  bool unregisterTimer(clap_id id) override;

  EditorLink link_;
  r318face::FaceHost host_;
  std::unique_ptr<r318face::ClapClient> clap_;
  std::unique_ptr<MainThreadCalls> calls_;  // after clap_: its thread stops before the plug-in goes
  bool entryAcquired_ = false;

  const uint32_t channels_;
  const double sampleRate_;
  PortLayout layout_{0, 0};
  LV2_URID_Map* map_ = nullptr;
  const LV2_Log_Log* log_ = nullptr;
  LV2_URID stateKey_ = 0, chunkType_ = 0;

  ControlPorts controls_;
  const float* enabledPort_ = nullptr;
  float* latencyPort_ = nullptr;
  const float* freeWheelingPort_ = nullptr;
  bool freeWheeling_ = false;  // audio thread: as the port said at the start of this run
  const LV2_Atom_Sequence* timePort_ = nullptr;
  TransportClock transport_;
  CabinetPath cabinet_;  // patch:Set of the cabinet response on the time port
  float* in_[2] = {};    // the host's input, never written
  float* out_[2] = {};
  uint32_t latency_ = 0;
  int64_t steadyTime_ = 0;

  r318face::InputEventList events_;
  r318face::OutputEventList outEvents_;
  r318face::AudioPort inPort_, outPort_;
  r318face::BypassFade bypass_;
};

}  // namespace r318lv2
