#pragma once
// The audio thread's side of the VST3 face: one VST3 process call becomes CLAP process calls. Parameter
// changes become CLAP value events at their sample offsets, the host's bypass switch a cross-fade against the
// input delayed by the plug-in's latency; buffers the host leaves out are stood in for, blocks longer than
// promised are cut into pieces, and what the plug-in's editor sends back waits in a ring for the main thread.
// Everything is sized on the main thread; process() neither allocates nor waits.
#include <atomic>
#include <cstdint>
#include <vector>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include "face/AudioPort.h"
#include "face/BypassFade.h"
#include "face/EventLists.h"
#include "face/ParamEventRing.h"
#include "vst3/ParamTable.h"

namespace r318face {
class ClapClient;
}

namespace r318vst3 {

class BlockProcessor {
 public:
  // Parameter points taken from one VST3 block at the most; a block with more keeps each queue's last point.
  static constexpr uint32_t MAX_EVENTS = 2048;

  // [main-thread & !processing] Sizes everything for `channels` input channels and pieces of `maxFrames`.
  void prepare(const ParamTable& params, uint32_t inputChannels, uint32_t maxFrames, uint32_t latency,
               double sampleRate, bool with64Bits);
  // [audio-thread] A restart of processing: silent bypass delay lines, no fade under way.
  void restart() noexcept;

  // [audio-thread] One VST3 process call. Outputs are silent when the plug-in is not active.
  void process(r318face::ClapClient& client, Steinberg::Vst::ProcessData& data) noexcept;

  // [main-thread] The editor's gestures and values, in the order the plug-in sent them.
  bool popEditorEvent(r318face::ParamEvent& event) noexcept { return editorEvents_.pop(event); }
  // [thread-safe] The bypass switch as the last block left it.
  bool bypassed() const { return bypassed_; }
  // [main-thread] Bypass set outside processing; the next block starts with it.
  void requestBypass(bool on) { bypassRequest_ = on ? 1 : 0; }
  // The program the host's last program change in a block asked for, once; -1 when none. [any-thread]
  int takeProgramRequest() { return programRequest_.exchange(-1); }
  bool programRequested() const { return programRequest_ >= 0; }
  // [thread-safe] Steady-clock nanoseconds at the end of the last process call, 0 before the first.
  int64_t lastProcessNanos() const { return lastProcess_; }

 private:
  void takeChanges(Steinberg::Vst::IParameterChanges* changes, uint32_t frames) noexcept;
  template <class T>
  void run(r318face::ClapClient& client, Steinberg::Vst::ProcessData& data, uint32_t frames) noexcept;
  template <class T>
  void runPiece(r318face::ClapClient& client, T* const* in, uint32_t inChannels, T* const* out, uint32_t outChannels,
                uint32_t from, uint32_t frames) noexcept;
  void forwardEditorEvents() noexcept;

  const ParamTable* params_ = nullptr;
  uint32_t maxFrames_ = 0;
  bool with64Bits_ = false;
  r318face::InputEventList events_;
  r318face::OutputEventList sent_;
  r318face::ParamEventRing editorEvents_;
  r318face::AudioPort inPort_, outPort_;
  r318face::BypassFade fade_;
  std::vector<char> editorHolds_;  // per table index: an editor gesture is open, so the host's echo is ignored
  int64_t bypassAt_ = -1;          // frame of this block at which the bypass switches, -1 for none
  bool bypassTo_ = false;
  std::atomic<int> bypassRequest_{-1};
  std::atomic<int> programRequest_{-1};  // audio thread -> main thread: presets load there
  std::atomic<bool> bypassed_{false};
  int64_t steadyTime_ = -1;  // the host's continuous sample time at this block's start, -1 when it gives none
  std::atomic<int64_t> lastProcess_{0};
};

}  // namespace r318vst3
