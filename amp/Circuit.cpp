#include "amp/Circuit.h"

#include "amp/CircuitBuilder.h"
#include "amp/DeviceLaws.h"

#include <algorithm>
#include <iterator>

namespace r318 {

Built::Built(Built const& o) { *this = o; }

Built& Built::operator=(Built const& o) {
  if (this == &o) return *this;
  net = o.net;
  devs = o.devs;
  groups = o.groups;
  stages = o.stages;
  clampRail = o.clampRail;
  clampInput = o.clampInput;
  clampReverb = o.clampReverb;
  std::copy(std::begin(o.diode), std::end(o.diode), diode);
  std::copy(std::begin(o.protection), std::end(o.protection), protection);
  std::copy(std::begin(o.jfet), std::end(o.jfet), jfet);
  jfetPort = o.jfetPort;
  protectionPort = o.protectionPort;
  knobRes = o.knobRes;
  repoint(devs);
  return *this;
}

double const* Built::block(dk::Dev const& d) const noexcept {
  switch (d.kind) {
    case KIND_CLAMP_RAIL:
      return &clampRail;
    case KIND_CLAMP_INPUT:
      return &clampInput;
    case KIND_CLAMP_REVERB:
      return &clampReverb;
    case KIND_DIODE_PAIR:
      return d.firstPort == protectionPort ? protection : diode;
    default:
      return jfet;
  }
}

void Built::repoint(std::vector<dk::Dev>& list) const noexcept {
  for (dk::Dev& d : list) d.params = block(d);
}

void buildInto(Built& out, Parts const& parts, Setting const& setting) {
  out.clampRail = parts[P_CLAMP_RAIL];
  out.clampInput = parts[P_CLAMP_INPUT];
  out.clampReverb = parts[P_CLAMP_REVERB];
  out.diode[0] = out.protection[0] = parts[P_DIODE_IS];
  out.diode[1] = out.protection[1] = parts[P_DIODE_NVT];
  out.protection[2] = PROTECTION_NEGLIGIBLE;
  out.jfet[0] = parts[P_JFET_IDSS];
  out.jfet[1] = parts[P_JFET_VTO];
  out.jfet[2] = parts[P_JFET_LAMBDA];

  CircuitBuilder b(out, parts, setting);
  dk::Partition& stages = out.stages;
  b.group = GROUP_INPUT;
  b.inputStage();
  stages.close(out.net);
  b.group = GROUP_CHANNEL_A;
  b.channelA();
  stages.close(out.net);
  b.group = GROUP_CHANNEL_B;
  b.channelB();
  stages.close(out.net);
  b.reverbSend();
  stages.close(out.net);
  b.group = GROUP_EQ;
  b.parametricEq();
  stages.close(out.net);
  b.group = GROUP_REVERB;
  b.reverbCircuit();
  stages.close(out.net);
  b.powerAmpInput();
  stages.close(out.net);
  b.outputs();
}

}  // namespace r318
