#include "lv2/Lv2Plugin.h"

#include <lv2/atom/atom.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <clap/entry.h>
#include <cmath>
#include <cstring>

#include "face/StateStreams.h"
#include "lv2/Features.h"
#include "lv2/OwnEntry.h"

namespace r318lv2 {

namespace {

// Room for one event per parameter port in a block, and for the editor's edits of a block.
constexpr uint32_t OUT_EVENTS = 1024;
constexpr uint32_t EDITOR_EDITS = 4096;

}  // namespace

std::unique_ptr<Lv2Plugin> Lv2Plugin::create(const Variant& variant, double sampleRate,
                                             const LV2_Feature* const* features) {
  std::unique_ptr<Lv2Plugin> p(new Lv2Plugin(variant, sampleRate, features));
  if (!p->prepare()) return nullptr;
  return p;
}

Lv2Plugin::Lv2Plugin(const Variant& variant, double sampleRate, const LV2_Feature* const* features)
    : host_(*this, "r318 LV2 face"),
      calls_(std::make_unique<MainThreadCalls>(
          featureTable(features, LV2_WORKER__schedule, &LV2_Worker_Schedule::schedule_work),
          [this] { mainThreadCall(); })),
      channels_(variant.channels),
      sampleRate_(sampleRate),
      map_(featureTable(features, LV2_URID__map, &LV2_URID_Map::map)),
      log_(featureTable(features, LV2_LOG__log, &LV2_Log_Log::printf)) {}

bool Lv2Plugin::prepare() {
  entryAcquired_ = acquireOwnEntry();
  if (!entryAcquired_) return false;
  clap_ = r318face::ClapClient::create(clap_entry, host_);
  if (!clap_ || !clap_->configureChannels(channels_, channels_)) return false;

  std::vector<clap_id> ids(clap_->paramCount());
  for (uint32_t i = 0; i < ids.size(); ++i) {
    clap_param_info_t info{};
    if (!clap_->paramInfo(i, info)) return false;
    ids[i] = info.id;
  }
  layout_ = PortLayout{static_cast<uint32_t>(ids.size()), channels_};
  controls_.prepare(ids);
  events_.reserve(layout_.params);
  outEvents_.reserve(OUT_EVENTS);
  link_.edits.reserve(EDITOR_EDITS);
  inPort_.prepare(MAX_FRAMES);
  outPort_.prepare(MAX_FRAMES);
  if (map_) {
    stateKey_ = map_->map(map_->handle, stateKeyUri(clap_->descriptor().id).c_str());
    chunkType_ = map_->map(map_->handle, LV2_ATOM__Chunk);
  }
  transport_.prepare(map_);
  cabinet_.prepare(map_, clap_->plugin(), log_);
  return true;
}

Lv2Plugin::~Lv2Plugin() {
  // The request thread first, then the plug-in, then the entry it came from.
  calls_.reset();
  clap_.reset();
  if (entryAcquired_) releaseOwnEntry();
}

void Lv2Plugin::connect(uint32_t port, void* data) noexcept {
  auto* f = static_cast<float*>(data);
  if (layout_.isParam(port))
    controls_.connect(layout_.paramOf(port), f);
  else if (port == layout_.enabled())
    enabledPort_ = f;
  else if (port == layout_.latency())
    latencyPort_ = f;
  else if (port == layout_.freeWheeling())
    freeWheelingPort_ = f;
  else if (port == layout_.time())
    timePort_ = static_cast<const LV2_Atom_Sequence*>(data);
  else if (port >= layout_.audioIn(0) && port < layout_.audioOut(0))
    in_[port - layout_.audioIn(0)] = f;
  else if (port >= layout_.audioOut(0) && port < layout_.audioOut(layout_.channels))
    out_[port - layout_.audioOut(0)] = f;
}

void Lv2Plugin::activate() {
  std::lock_guard<std::mutex> lock(link_.mainThread);
  // Port values the host set before activating are the plug-in's before it is built: an oversampling
  // factor among them needs no rebuild and no cross-fade once running.
  if (!clap_->isActive()) {
    events_.clear();
    controls_.collect(events_);
    outEvents_.clear();
    clap_->flush(events_.clap(), outEvents_.clap());
    forwardEdits();
  }
  if (!clap_->activate(sampleRate_, 1, MAX_FRAMES)) return;
  latency_ = clap_->latencySamples();
  bypass_.prepare(channels_, MAX_FRAMES, latency_, sampleRate_);
  steadyTime_ = 0;
  transport_.reset();
}

void Lv2Plugin::deactivate() {
  std::lock_guard<std::mutex> lock(link_.mainThread);
  clap_->deactivate();
}

void Lv2Plugin::run(uint32_t frames) noexcept {
  if (latencyPort_) *latencyPort_ = static_cast<float>(latency_);
  if (!clap_->isActive()) {
    silence(frames);
    return;
  }
  events_.clear();
  controls_.collect(events_);
  takeBypassPort();
  freeWheeling_ = freeWheelingPort_ && *freeWheelingPort_ > 0.5f;
  transport_.read(timePort_);
  if (cabinet_.read(timePort_)) calls_->request();  // the file is loaded off the audio thread
  // A run of 0 frames still hands the plug-in its parameter changes.
  uint32_t done = 0;
  do {
    const uint32_t n = std::min(frames - done, MAX_FRAMES);
    runPiece(done, n);
    done += n;
  } while (done < frames);
  calls_->dispatch();
}

void Lv2Plugin::runPiece(uint32_t offset, uint32_t frames) noexcept {
  if (offset > 0) events_.window(offset, offset + frames);  // the changes go with the first piece only
  const float* in[2] = {};
  float* out[2] = {};
  for (uint32_t c = 0; c < channels_; ++c) {
    in[c] = in_[c] ? in_[c] + offset : nullptr;
    out[c] = out_[c] ? out_[c] + offset : nullptr;
  }
  bypass_.takeInput(in, channels_, frames);  // before the plug-in may overwrite an input shared with an output

  clap_process_t process{};
  // Free-wheeling, the host calls as fast as it can and pauses for nothing but its own work: a steady time that
  // runs on with the audio says so, and the plug-in's gap rule never resets. A rolling transport is the host's
  // own clock: a late block continues it, a jump ahead is a pause. With neither, the plug-in measures pauses on
  // its own.
  process.steady_time = freeWheeling_ ? steadyTime_ : transport_.frame();
  process.frames_count = frames;
  // Fully bypassed, the plug-in hears silence and soon rests in its idle state.
  process.audio_inputs = &inPort_.wrap(bypass_.wetSilent() ? nullptr : in_, channels_, offset);
  // CLAP hands outputs over as non-const; the buffer description is ours either way.
  process.audio_outputs = const_cast<clap_audio_buffer_t*>(&outPort_.wrap(out_, channels_, offset));
  process.audio_inputs_count = process.audio_outputs_count = 1;
  process.in_events = events_.clap();
  outEvents_.clear();
  process.out_events = outEvents_.clap();
  if (clap_->process(process) == CLAP_PROCESS_ERROR) {
    for (float* o : out)
      if (o) std::fill_n(o, frames, 0.0f);
  }
  steadyTime_ += frames;
  transport_.advance(frames);
  bypass_.mix(out, channels_, frames);
  forwardEdits();
}

void Lv2Plugin::takeBypassPort() noexcept {
  // lv2:enabled is 1 for enabled, 0 for bypassed; a NaN is ignored as the plug-in ignores one.
  if (!enabledPort_ || std::isnan(*enabledPort_)) return;
  const bool bypassed = *enabledPort_ < 0.5f;
  if (bypassed != bypass_.bypassed()) bypass_.set(bypassed, 0);
}

void Lv2Plugin::forwardEdits() noexcept {
  if (!link_.attached) return;
  for (uint32_t i = 0; i < outEvents_.size(); ++i) link_.edits.push(outEvents_[i]);
}

void Lv2Plugin::silence(uint32_t frames) noexcept {
  for (uint32_t c = 0; c < channels_; ++c)
    if (out_[c]) std::fill_n(out_[c], frames, 0.0f);
}

LV2_State_Status Lv2Plugin::save(LV2_State_Store_Function store, LV2_State_Handle handle,
                                 const LV2_Feature* const* features) {
  if (!map_) return LV2_STATE_ERR_NO_FEATURE;
  std::lock_guard<std::mutex> lock(link_.mainThread);
  r318face::StateWriter bytes;
  if (!clap_->save(*bytes.clap())) return LV2_STATE_ERR_UNKNOWN;
  const LV2_State_Status status = store(handle, stateKey_, bytes.data().data(), bytes.data().size(), chunkType_,
                                        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
  return status == LV2_STATE_SUCCESS ? cabinet_.save(store, handle, features) : status;
}

LV2_State_Status Lv2Plugin::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                    const LV2_Feature* const* features) {
  if (!map_) return LV2_STATE_ERR_NO_FEATURE;
  std::size_t size = 0;
  uint32_t type = 0, flags = 0;
  const void* data = retrieve(handle, stateKey_, &size, &type, &flags);
  if (!data) {
    // A state of port values only (the host restores those), perhaps with the response's path of its own.
    std::lock_guard<std::mutex> lock(link_.mainThread);
    cabinet_.restore(retrieve, handle, features);
    return LV2_STATE_SUCCESS;
  }
  if (type != chunkType_) return LV2_STATE_ERR_BAD_TYPE;
  std::lock_guard<std::mutex> lock(link_.mainThread);
  r318face::StateReader bytes(data, size);
  if (!clap_->load(*bytes.clap())) return LV2_STATE_ERR_UNKNOWN;
  controls_.adoptAtNextBlock();
  return LV2_STATE_SUCCESS;
}

void Lv2Plugin::mainThreadCall() {
  // The host's worker may run this inside run() when it renders offline: never wait there. A busy lock
  // means a main-thread call is under way; the request comes back with the next run.
  std::unique_lock<std::mutex> lock(link_.mainThread, std::try_to_lock);
  if (!lock.owns_lock()) {
    calls_->request();
    return;
  }
  cabinet_.apply();
  clap_->onMainThread();
}

bool Lv2Plugin::registerTimer(uint32_t periodMs, clap_id* id) {
  return link_.timers && link_.timers->add(periodMs, id);
}

bool Lv2Plugin::unregisterTimer(clap_id id) { return link_.timers && link_.timers->remove(id); }

}  // namespace r318lv2
