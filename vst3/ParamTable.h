#pragma once
// The parameters as VST3 hosts see them: the plug-in's CLAP parameters, in their order and with their ids,
// then the host's standard bypass switch and the program change of the factory presets. VST3 speaks in normalized
// values 0..1; a stepped parameter of n + 1 values has n steps, value k sitting at k / n.
#include <string>
#include <vector>

#include <clap/id.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

namespace r318face {
class ClapClient;
}

namespace r318vst3 {

struct ParamEntry {
  Steinberg::Vst::ParamID id = 0;
  std::string name;
  double min = 0.0, max = 1.0, def = 0.0;
  Steinberg::int32 steps = 0;  // 0 for a continuous parameter
  Steinberg::int32 flags = 0;  // ParameterInfo flags
  bool isBypass() const { return flags & Steinberg::Vst::ParameterInfo::kIsBypass; }
  bool isProgramChange() const { return flags & Steinberg::Vst::ParameterInfo::kIsProgramChange; }
};

class ParamTable {
 public:
  // The bypass switch's id: outside every id the plug-in uses, and never to change, since hosts store it.
  static constexpr Steinberg::Vst::ParamID BYPASS_ID = 1000000;
  // The program change of the factory presets' list, as the bypass outside the plug-in's ids, never to change.
  static constexpr Steinberg::Vst::ParamID PROGRAM_ID = 1000001;

  // [main-thread] Reads the plug-in's parameters; with `programs` > 0 the program change follows the bypass.
  void read(const r318face::ClapClient& client, Steinberg::int32 programs = 0);

  Steinberg::int32 count() const { return static_cast<Steinberg::int32>(entries_.size()); }
  const ParamEntry* at(Steinberg::int32 index) const;
  const ParamEntry* find(Steinberg::Vst::ParamID id) const;
  // Position of `id` in the table, -1 when unknown.
  Steinberg::int32 indexOf(Steinberg::Vst::ParamID id) const;
  void describe(const ParamEntry& entry, Steinberg::Vst::ParameterInfo& info) const;

  // Normalized values outside 0..1 (and NaN) are held to the range's ends.
  static double toPlain(const ParamEntry& entry, double normalized);
  static double toNormalized(const ParamEntry& entry, double plain);

 private:
  std::vector<ParamEntry> entries_;
};

}  // namespace r318vst3
