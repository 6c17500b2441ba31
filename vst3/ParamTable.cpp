#include "vst3/ParamTable.h"

#include <algorithm>
#include <cmath>

#include <pluginterfaces/vst/ivstunits.h>

#include "face/ClapClient.h"
#include "vst3/Text.h"

namespace r318vst3 {

using Steinberg::Vst::ParameterInfo;

namespace {

double unitClamp(double x) { return x > 0.0 ? (x < 1.0 ? x : 1.0) : 0.0; }  // NaN goes to 0

ParamEntry entryOf(const clap_param_info_t& info) {
  ParamEntry e;
  e.id = info.id;
  e.name = info.name;
  e.min = info.min_value;
  e.max = info.max_value;
  e.def = info.default_value;
  if (info.flags & CLAP_PARAM_IS_STEPPED) e.steps = static_cast<Steinberg::int32>(std::lround(e.max - e.min));
  if (info.flags & CLAP_PARAM_IS_AUTOMATABLE) e.flags |= ParameterInfo::kCanAutomate;
  if (info.flags & CLAP_PARAM_IS_ENUM) e.flags |= ParameterInfo::kIsList;
  if (info.flags & CLAP_PARAM_IS_READONLY) e.flags = ParameterInfo::kIsReadOnly;
  if (info.flags & CLAP_PARAM_IS_HIDDEN) e.flags |= ParameterInfo::kIsHidden;
  return e;
}

}  // namespace

void ParamTable::read(const r318face::ClapClient& client, Steinberg::int32 programs) {
  entries_.clear();
  for (uint32_t i = 0, n = client.paramCount(); i < n; ++i) {
    clap_param_info_t info{};
    if (client.paramInfo(i, info) && info.id != BYPASS_ID && info.id != PROGRAM_ID) entries_.push_back(entryOf(info));
  }
  ParamEntry bypass;
  bypass.id = BYPASS_ID;
  bypass.name = "Bypass";
  bypass.steps = 1;
  bypass.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass;
  entries_.push_back(bypass);
  if (programs <= 0) return;
  ParamEntry program;
  program.id = PROGRAM_ID;
  program.name = "Program";
  program.max = programs - 1;
  program.steps = programs - 1;
  program.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsProgramChange | ParameterInfo::kIsList;
  entries_.push_back(program);
}

const ParamEntry* ParamTable::at(Steinberg::int32 index) const {
  return index >= 0 && index < count() ? &entries_[index] : nullptr;
}

Steinberg::int32 ParamTable::indexOf(Steinberg::Vst::ParamID id) const {
  for (Steinberg::int32 i = 0; i < count(); ++i)
    if (entries_[i].id == id) return i;
  return -1;
}

const ParamEntry* ParamTable::find(Steinberg::Vst::ParamID id) const { return at(indexOf(id)); }

void ParamTable::describe(const ParamEntry& e, ParameterInfo& info) const {
  info = {};
  info.id = e.id;
  toString128(e.name.c_str(), info.title);
  toString128("", info.shortTitle);
  // The plug-in's texts carry their units ("+3.0 dB"); a unit here would show twice.
  toString128("", info.units);
  info.stepCount = e.steps;
  info.defaultNormalizedValue = toNormalized(e, e.def);
  info.unitId = Steinberg::Vst::kRootUnitId;
  info.flags = e.flags;
}

double ParamTable::toPlain(const ParamEntry& e, double normalized) {
  const double n = unitClamp(normalized);
  if (e.steps > 0) return e.min + std::round(n * e.steps);
  return e.min + n * (e.max - e.min);
}

double ParamTable::toNormalized(const ParamEntry& e, double plain) {
  const double span = e.max - e.min;
  return span > 0.0 ? unitClamp((plain - e.min) / span) : 0.0;
}

}  // namespace r318vst3
