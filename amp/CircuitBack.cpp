// The amplifier netlist behind the common node "A1": reverb send, parametric EQ, reverb driver, transducers
// and recovery, the network in front of the power amplifier, and the outputs.
#include <algorithm>
#include <cmath>

#include "amp/CircuitBuilder.h"

namespace r318 {

namespace {

constexpr double BACK_EMF_RS = 0.001;

}  // namespace

void CircuitBuilder::reverbSend() {
  net.r("A1", "0", P(52));
  net.r("A1", "rv", P(53));
  net.c("rv", "rv2", P(54));
  net.r("rv2", "0", P(55));
  net.c("rv2", "0", P(56));
}

void CircuitBuilder::parametricEq() {
  double const Rs = P(78);
  // Two inverters in series: unity overall, with the band injected into both summing nodes.
  net.r("A1", "j1", Rs);
  opamp("0", "j1", "v1", KIND_CLAMP_RAIL);
  net.r("v1", "j1", Rs);
  net.r("v1", "j2", Rs);
  opamp("0", "j2", "v2", KIND_CLAMP_RAIL);
  net.r("v2", "j2", Rs);

  // Level pot (linear): at 0.5 the band reaches both summing nodes equally and cancels.
  knobResistor("j1", "lw", KR_EQ_LEVEL_LOW);
  knobResistor("lw", "j2", KR_EQ_LEVEL_HIGH);
  net.r("lw", "vq", P(80));

  // State-variable band-pass: summing stage and two integrators, centre 1 / (2π · Rf · sqrt(C1 · C2)).
  net.r("v1", "sn", Rs);
  net.r("lp", "sn", Rs);
  opamp("qw", "sn", "hp", KIND_CLAMP_RAIL);
  net.r("hp", "sn", Rs);
  knobResistor("hp", "b1", KR_EQ_FREQ_FIRST);
  opamp("0", "b1", "bp", KIND_CLAMP_RAIL);
  net.c("bp", "b1", P(86));
  knobResistor("bp", "b2", KR_EQ_FREQ_SECOND);
  opamp("0", "b2", "lp", KIND_CLAMP_RAIL);
  net.c("lp", "b2", P(87));

  // Q network: turning the knob up moves the wiper towards "qb" and narrows the band.
  net.r("bp", "qt", P(82));
  pot("qt", "qw", "qb", KR_EQ_Q_TOP);
  net.r("qb", "0", P(83));
  opamp("qw", "vq", "vq", NO_CLAMP);  // band buffer

  net.c("v2", "oc", P(88));
  net.r("oc", "O", P(89));
  net.r("O", "0", P(90));
}

void CircuitBuilder::reverbCircuit() {
  // Driver: non-inverting, gain about 1 + P58 / P59 above the corner of its ground leg.
  opamp("rv2", "i3nr", "ar", KIND_CLAMP_REVERB);
  net.c("rv2", "i3nr", P(57));
  net.r("ar", "i3nr", P(58));
  net.c("i3nr", "rgc", P(60));
  net.r("rgc", "0", P(59));

  // Drive transducer: series resistor, shunt, coil resistance (its voltage is output 7) and inductance.
  net.c("ar", "rdc", P(61));
  net.r("rdc", "Dt", P(62));
  net.c("Dt", "0", P(63));
  net.r("Dt", "Lt", P(64));
  if (setting.tankLinear) {
    inductor("Lt", "0", P(65));
  } else {
    // The nonlinear tank's back-EMF acts in series with the coil.
    inductor("Lt", "Lb", P(65));
    net.n("Lb");
    source("Lb", BACK_EMF_RS, IN_BACK_EMF);
  }

  // Pickup transducer: the tank's output EMF behind its source resistance and coil.
  net.n("Po");
  source("Po", P(66), IN_PICKUP);
  inductor("Po", "Pt", P(67));

  // Recovery amplifier: gain 1 + P71 / P72 above the corner of its ground leg.
  net.c("Pt", "0", P(68));
  net.r("Pt", "0", P(69));
  net.c("Pt", "i7n", P(70));
  opamp("Pt", "i7n", "a7", KIND_CLAMP_RAIL);
  net.r("a7", "i7n", P(71));
  net.r("i7n", "g7", P(72));
  net.c("g7", "0", P(73));

  // Reverb level (linear pot) and mix into "O".
  net.c("a7", "rvt", P(74));
  pot("rvt", "rvw", "0", KR_REVERB_TOP);
  net.r("rvw", "RFS", P(76));
  net.r("RFS", "O", P(77));
}

void CircuitBuilder::powerAmpInput() {
  net.r("O", "pi", P(91));
  net.c("pi", "0", P(92));
  net.r("pi", "0", P(93));
  net.c("pi", "g", P(94));
  net.r("g", "0", P(95));
}

void CircuitBuilder::outputs() {
  net.out("g", "0");
  net.out("a1", "0");
  net.out("a2a", "0");
  net.out("a3", "0");
  net.out("X", "0");
  net.out("D", "0");
  net.out("v2", "0");
  net.out("Dt", "Lt");
}

}  // namespace r318
