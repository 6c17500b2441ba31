#pragma once
// Building rules shared by every stage of the amplifier netlist: pots, switches, op-amps, devices, groups.
// Internal to the circuit builder.
#include "amp/Circuit.h"
#include "amp/Devices.h"
#include "amp/Taper.h"

#include <string>
#include <string_view>

namespace r318 {

inline constexpr double SWITCH_CLOSED = 0.001;
inline constexpr double SWITCH_OPEN = 1e8;
inline constexpr double POT_LEG_MIN = 1.0;

struct CircuitBuilder {
  Built& out;
  Parts const& parts;
  Setting const& setting;
  dk::Net& net;
  std::int32_t group = GROUP_INPUT;

  double knob[KNOB_RESISTORS];  // the knob resistors' values for the setting

  CircuitBuilder(Built& b, Parts const& p, Setting const& s) : out(b), parts(p), setting(s), net(b.net) {
    knobResistances(p, s, knob);
  }

  double P(int slot) const noexcept { return parts[slot]; }

  // Knob resistor k between a and b.
  void knobResistor(std::string_view a, std::string_view b, int k) {
    out.knobRes[k] = static_cast<std::int32_t>(net.res.size());
    net.r(a, b, knob[k]);
  }
  // Pot whose upper leg is knob resistor k and whose lower leg is k + 1.
  void pot(std::string_view top, std::string_view wiper, std::string_view bottom, int k) {
    knobResistor(top, wiper, k);
    knobResistor(wiper, bottom, k + 1);
  }
  void contact(std::string_view a, std::string_view b, bool closed) {
    net.r(a, b, closed ? SWITCH_CLOSED : SWITCH_OPEN);
  }
  void source(std::string_view node, double rs, int input) { net.srcs.push_back(dk::Src{net.n(node), rs, input}); }
  void device(std::int32_t kind, std::int32_t firstPort, std::int32_t nPorts) {
    dk::Dev d;
    d.kind = kind;
    d.firstPort = firstPort;
    d.nPorts = nPorts;
    d.params = out.block(d);
    out.devs.push_back(d);
    out.groups.push_back(group);
  }
  // Op-amp: gm = A / Ro from ground into o, controlled by V(p) - V(n), plus Ro to ground; with a clamp
  // kind, an output clamp device on port (o, 0).
  void opamp(std::string_view p, std::string_view n, std::string_view o, int clampKind) {
    dk::VC vc;
    vc.a = 0;
    vc.ca = net.n(p);
    vc.cb = net.n(n);
    vc.b = net.n(o);
    vc.g = P(P_OPAMP_GAIN) / P(P_OPAMP_RO);
    net.vcs.push_back(vc);
    net.r(o, "0", P(P_OPAMP_RO));
    if (clampKind >= 0) device(clampKind, net.port(o, "0"), 1);
  }
  void inductor(std::string_view a, std::string_view b, double henries) {
    dk::Mat l(1, 1);
    l(0, 0) = henries;
    net.coupled({{std::string(a), std::string(b)}}, l);
  }

  void inputStage();
  // firstKnob: the tone stack's first knob resistor (KR_TREBLE_A_TOP or KR_TREBLE_B_TOP).
  void toneNetwork(std::string const& s, int firstKnob, bool fat);
  void channelA();
  void channelB();
  void reverbSend();
  void parametricEq();
  void reverbCircuit();
  void powerAmpInput();
  void outputs();
};

inline constexpr int NO_CLAMP = -1;

}  // namespace r318
