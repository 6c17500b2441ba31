// The adapter as edit controller: parameters, texts, state, the component handler and the editor.
#include <cstring>

#include "face/EventLists.h"
#include "vst3/Adapter.h"
#include "vst3/HostStreams.h"
#include "vst3/PlugView.h"
#include "vst3/Text.h"

namespace r318vst3 {

using namespace Steinberg;
using Lock = std::lock_guard<std::recursive_mutex>;

tresult PLUGIN_API Adapter::setState(IBStream* state) {
  Lock lock(mainMutex_);
  if (!client_ || !state) return kResultFalse;
  HostStreamReader reader(state);
  if (reader.failed()) return kResultFalse;
  // Hosts pass a controller state they never got from us as an empty stream: nothing to load.
  if (reader.empty()) return kResultOk;
  const bool loaded = client_->load(*reader.clap());
  if (loaded) pendingRestart_ |= Vst::kParamValuesChanged;  // the host rereads the values
  serviceHost();
  return loaded ? kResultOk : kResultFalse;
}

tresult PLUGIN_API Adapter::getState(IBStream* state) {
  Lock lock(mainMutex_);
  if (!client_ || !state) return kResultFalse;
  HostStreamWriter writer(state);
  return client_->save(*writer.clap()) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API Adapter::setComponentState(IBStream*) {
  return kResultOk;  // the component is this object: its setState has loaded the state already
}

int32 PLUGIN_API Adapter::getParameterCount() { return params_.count(); }

tresult PLUGIN_API Adapter::getParameterInfo(int32 index, Vst::ParameterInfo& info) {
  const ParamEntry* entry = params_.at(index);
  if (!entry) return kInvalidArgument;
  params_.describe(*entry, info);
  return kResultOk;
}

tresult PLUGIN_API Adapter::getParamStringByValue(Vst::ParamID id, Vst::ParamValue normalized, Vst::String128 string) {
  const ParamEntry* entry = params_.find(id);
  if (!entry || !string) return kInvalidArgument;
  if (entry->isBypass()) {
    toString128(normalized >= 0.5 ? "On" : "Off", string);
    return kResultOk;
  }
  Lock lock(mainMutex_);
  char text[CLAP_NAME_SIZE] = {};
  if (!client_ || !client_->valueToText(id, ParamTable::toPlain(*entry, normalized), text, sizeof text))
    return kResultFalse;
  toString128(text, string);
  return kResultOk;
}

tresult PLUGIN_API Adapter::getParamValueByString(Vst::ParamID id, Vst::TChar* string, Vst::ParamValue& normalized) {
  const ParamEntry* entry = params_.find(id);
  if (!entry || !string) return kInvalidArgument;
  const std::string text = toUtf8(string);
  if (entry->isBypass()) {
    normalized = text == "On" ? 1.0 : 0.0;
    return text == "On" || text == "Off" ? kResultOk : kResultFalse;
  }
  Lock lock(mainMutex_);
  double plain = 0.0;
  if (!client_ || !client_->textToValue(id, text.c_str(), plain)) return kResultFalse;
  normalized = ParamTable::toNormalized(*entry, plain);
  return kResultOk;
}

Vst::ParamValue PLUGIN_API Adapter::normalizedParamToPlain(Vst::ParamID id, Vst::ParamValue normalized) {
  const ParamEntry* entry = params_.find(id);
  return entry ? ParamTable::toPlain(*entry, normalized) : 0.0;
}

Vst::ParamValue PLUGIN_API Adapter::plainParamToNormalized(Vst::ParamID id, Vst::ParamValue plain) {
  const ParamEntry* entry = params_.find(id);
  return entry ? ParamTable::toNormalized(*entry, plain) : 0.0;
}

Vst::ParamValue PLUGIN_API Adapter::getParamNormalized(Vst::ParamID id) {
  const ParamEntry* entry = params_.find(id);
  if (!entry) return 0.0;
  if (entry->isBypass()) return block_.bypassed() ? 1.0 : 0.0;
  if (entry->isProgramChange()) return ParamTable::toNormalized(*entry, selectedProgram_);
  // No lock: the plug-in reads its values atomically, and some hosts ask from their audio thread.
  double plain = 0.0;
  return client_ && client_->paramValue(id, plain) ? ParamTable::toNormalized(*entry, plain) : 0.0;
}

tresult PLUGIN_API Adapter::setParamNormalized(Vst::ParamID id, Vst::ParamValue value) {
  Lock lock(mainMutex_);
  const ParamEntry* entry = params_.find(id);
  if (!entry || !client_) return kInvalidArgument;
  // A program loads on the main thread, here, whether or not the plug-in processes.
  if (entry->isProgramChange()) {
    const bool loaded = loadProgram(static_cast<int32>(ParamTable::toPlain(*entry, value)));
    serviceHost();
    return loaded ? kResultOk : kResultFalse;
  }
  // While processing, the value reaches the plug-in with the host's next block, at its sample offset: the
  // controller's copy may lag behind automation, and must not pull the sound back.
  if (client_->isProcessing()) return kResultOk;
  if (entry->isBypass()) {
    block_.requestBypass(value >= 0.5);
    return kResultOk;
  }
  mainValues_.clear();
  mainValues_.push(id, ParamTable::toPlain(*entry, value), 0);
  flushOnMainThread(&mainValues_);
  serviceHost();
  return kResultOk;
}

tresult PLUGIN_API Adapter::setComponentHandler(Vst::IComponentHandler* handler) {
  Lock lock(mainMutex_);
  handler_ = handler;
  return kResultOk;
}

IPlugView* PLUGIN_API Adapter::createView(FIDString name) {
  Lock lock(mainMutex_);
  if (!name || std::strcmp(name, Vst::ViewType::kEditor) != 0 || view_ || !client_) return nullptr;
  view_ = PlugView::open(*this);
  return view_;
}

}  // namespace r318vst3
