// The adapter's life, its COM identity, and the host services it gives the plug-in.
#include "vst3/Adapter.h"

#include <chrono>

#include "vst3/PlugView.h"

namespace r318vst3 {

using namespace Steinberg;
using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

// A flush may go to the plug-in on the main thread while it is processing only when the host has stopped
// calling process for this long (CLAP wants flushes from the audio thread then).
constexpr auto PROCESS_PAUSE = std::chrono::milliseconds(100);

}  // namespace

Adapter::Adapter(const clap_plugin_entry_t& entry)
    : entry_(entry), host_(*this, "r318 VST3 face"), timers_([this](clap_id id) { tick(id); }) {}

Adapter::~Adapter() {
  // A host that releases without terminating still gets a clean end.
  while (initializations_ > 0) terminate();
}

tresult PLUGIN_API Adapter::queryInterface(const TUID iid, void** obj) {
  auto is = [iid](const FUID& other) { return FUnknownPrivate::iidEqual(iid, other); };
  void* found = nullptr;
  if (is(FUnknown::iid) || is(IPluginBase::iid) || is(Vst::IComponent::iid))
    found = static_cast<Vst::IComponent*>(this);
  else if (is(Vst::IAudioProcessor::iid))
    found = static_cast<Vst::IAudioProcessor*>(this);
  else if (is(Vst::IEditController::iid))
    found = static_cast<Vst::IEditController*>(this);
  else if (is(Vst::IProcessContextRequirements::iid))
    found = static_cast<Vst::IProcessContextRequirements*>(this);
  else if (is(Vst::IUnitInfo::iid))
    found = static_cast<Vst::IUnitInfo*>(this);
  *obj = found;
  if (!found) return kNoInterface;
  addRef();
  return kResultOk;
}

uint32 PLUGIN_API Adapter::addRef() { return ++refs_; }

uint32 PLUGIN_API Adapter::release() {
  const uint32 left = --refs_;
  if (left == 0) delete this;
  return left;
}

tresult PLUGIN_API Adapter::initialize(FUnknown*) {
  Lock lock(mainMutex_);
  if (initializations_ > 0) {
    ++initializations_;
    return kResultOk;
  }
  client_ = r318face::ClapClient::create(entry_, host_);
  if (!client_) return kResultFalse;
  programs_ = client_->presetLoad ? r318face::presetsInModule(entry_) : std::vector<r318face::IndexedPreset>{};
  params_.read(*client_, static_cast<int32>(programs_.size()));
  supports64_ = client_->supports64Bits();
  mainValues_.reserve(1);
  mainEdits_.reserve(256);
  relay_.start([this] {
    Lock relayLock(mainMutex_);
    if (!client_) return;
    client_->onMainThread();
    if (const int program = block_.takeProgramRequest(); program >= 0) loadProgram(program);
  });
  initializations_ = 1;
  return kResultOk;
}

tresult PLUGIN_API Adapter::terminate() {
  {
    Lock lock(mainMutex_);
    if (initializations_ == 0) return kResultFalse;
    if (--initializations_ > 0) return kResultOk;
  }
  relay_.stop();  // outside the lock, which the relay's work takes
  Lock lock(mainMutex_);
  if (view_) view_->close();
  timers_.attach(nullptr);
  handler_ = nullptr;
  client_.reset();
  return kResultOk;
}

// --- what the plug-in asks of its host

void Adapter::requestRestart() {
  pendingRestart_ |= Vst::kLatencyChanged;  // VST3's way to have the host deactivate and activate again
}

void Adapter::requestFlush() { flushWanted_ = true; }

void Adapter::rescanParams(clap_param_rescan_flags flags) {
  int32 restart = 0;
  if (flags & (CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT)) restart |= Vst::kParamValuesChanged;
  if (flags & (CLAP_PARAM_RESCAN_INFO | CLAP_PARAM_RESCAN_ALL)) restart |= Vst::kParamTitlesChanged;
  pendingRestart_ |= restart;
}

void Adapter::latencyChanged() {
  if (client_ && latencyReported_ && client_->latencySamples() != reportedLatency_)
    pendingRestart_ |= Vst::kLatencyChanged;
}

bool Adapter::registerTimer(uint32_t periodMs, clap_id* id) {
  const clap_id created = timers_.add(periodMs);
  if (id) *id = created;
  return true;
}

bool Adapter::unregisterTimer(clap_id id) { return timers_.remove(id); }

// --- the main thread's side

bool Adapter::mayFlushHere() const {
  if (!client_->isActive() || !client_->isProcessing()) return true;
  const int64_t last = block_.lastProcessNanos();
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return last == 0 || now - std::chrono::nanoseconds(last) > PROCESS_PAUSE;
}

void Adapter::flushOnMainThread(const r318face::InputEventList* values) {
  mainEdits_.clear();
  client_->flush(values ? values->clap() : mainValues_.clap(), mainEdits_.clap());
  for (uint32_t i = 0; i < mainEdits_.size(); ++i) reportEdit(mainEdits_[i]);
  mainEdits_.clear();
}

void Adapter::reportEdit(const r318face::ParamEvent& e) {
  const ParamEntry* entry = params_.find(e.id);
  if (!entry || !handler_) return;
  switch (e.kind) {
    case r318face::ParamEvent::GESTURE_BEGIN:
      handler_->beginEdit(e.id);
      break;
    case r318face::ParamEvent::VALUE:
      handler_->performEdit(e.id, ParamTable::toNormalized(*entry, e.value));
      break;
    case r318face::ParamEvent::GESTURE_END:
      handler_->endEdit(e.id);
      break;
  }
}

void Adapter::serviceHost() {
  if (!client_) return;
  if (flushWanted_ && mayFlushHere()) {
    flushWanted_ = false;
    mainValues_.clear();
    flushOnMainThread(nullptr);
  }
  r318face::ParamEvent e;
  while (block_.popEditorEvent(e)) reportEdit(e);
  if (const int32 flags = pendingRestart_.exchange(0); flags && handler_) handler_->restartComponent(flags);
}

void Adapter::tick(clap_id timer) {
  Lock lock(mainMutex_);
  if (!client_) return;
  client_->onTimer(timer);
  serviceHost();
}

void Adapter::attachRunLoop(Linux::IRunLoop* loop) {
  Lock lock(mainMutex_);
  timers_.attach(loop);
}

void Adapter::viewClosed(PlugView* view) {
  Lock lock(mainMutex_);
  if (view_ == view) view_ = nullptr;
}

}  // namespace r318vst3
