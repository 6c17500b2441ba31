// The adapter as unit info: the root unit and its program list, the factory presets inside the module, each
// loaded through the plug-in's own preset-load.
#include <cstring>

#include "vst3/Adapter.h"
#include "vst3/Text.h"

namespace r318vst3 {

using namespace Steinberg;
using Lock = std::lock_guard<std::recursive_mutex>;

tresult PLUGIN_API Adapter::getUnitInfo(int32 unitIndex, Vst::UnitInfo& info) {
  if (unitIndex != 0) return kInvalidArgument;
  info = {};
  info.id = Vst::kRootUnitId;
  info.parentUnitId = Vst::kNoParentUnitId;
  toString128("Root", info.name);
  info.programListId = programs_.empty() ? Vst::kNoProgramListId : PROGRAM_LIST_ID;
  return kResultOk;
}

int32 PLUGIN_API Adapter::getProgramListCount() { return programs_.empty() ? 0 : 1; }

tresult PLUGIN_API Adapter::getProgramListInfo(int32 listIndex, Vst::ProgramListInfo& info) {
  if (listIndex != 0 || programs_.empty()) return kInvalidArgument;
  info = {};
  info.id = PROGRAM_LIST_ID;
  toString128("Factory presets", info.name);
  info.programCount = static_cast<int32>(programs_.size());
  return kResultOk;
}

tresult PLUGIN_API Adapter::getProgramName(Vst::ProgramListID listId, int32 index, Vst::String128 name) {
  if (listId != PROGRAM_LIST_ID || index < 0 || index >= static_cast<int32>(programs_.size()) || !name)
    return kInvalidArgument;
  toString128(programs_[index].name.c_str(), name);
  return kResultOk;
}

tresult PLUGIN_API Adapter::getProgramInfo(Vst::ProgramListID listId, int32 index, Vst::CString attributeId,
                                           Vst::String128 value) {
  if (listId != PROGRAM_LIST_ID || index < 0 || index >= static_cast<int32>(programs_.size()) || !attributeId || !value)
    return kInvalidArgument;
  if (std::strcmp(attributeId, "Description") != 0) return kResultFalse;  // no standard attribute fits
  toString128(programs_[index].description.c_str(), value);
  return kResultOk;
}

tresult PLUGIN_API Adapter::hasProgramPitchNames(Vst::ProgramListID, int32) { return kResultFalse; }

tresult PLUGIN_API Adapter::getProgramPitchName(Vst::ProgramListID, int32, int16, Vst::String128) {
  return kResultFalse;
}

tresult PLUGIN_API Adapter::selectUnit(Vst::UnitID id) { return id == Vst::kRootUnitId ? kResultOk : kResultFalse; }

tresult PLUGIN_API Adapter::getUnitByBus(Vst::MediaType, Vst::BusDirection, int32, int32, Vst::UnitID&) {
  return kResultFalse;  // the buses belong to no unit of their own
}

tresult PLUGIN_API Adapter::setUnitProgramData(int32, int32, IBStream*) { return kNotImplemented; }

bool Adapter::loadProgram(int32 index) {
  Lock lock(mainMutex_);
  if (!client_ || index < 0 || index >= static_cast<int32>(programs_.size())) return false;
  if (!client_->loadPreset(programs_[index].key.c_str())) return false;
  selectedProgram_ = index;
  pendingRestart_ |= Vst::kParamValuesChanged;  // also when the plug-in's values happened not to change
  return true;
}

}  // namespace r318vst3
