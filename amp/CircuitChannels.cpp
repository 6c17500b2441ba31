// The amplifier netlist up to the common node "A1": input jack and stage, the two channels.
#include "amp/CircuitBuilder.h"

namespace r318 {

namespace {
constexpr double SELECTOR_CLOSED = 0.001;
constexpr double SELECTOR_OPEN = 1e8;
constexpr double MUTE_OPEN = 1e9;
}  // namespace

void CircuitBuilder::inputStage() {
  source("in", P(0), IN_INSTRUMENT);
  if (setting.inputLow) {
    // LOW jack: 47k / 15k divider, about -12 dB.
    net.r("in", "n0", P(2));
    net.r("n0", "0", P(1));
  } else {
    net.r("in", "n0", P(1));
  }
  net.r("n0", "n0b", P(3));
  net.c("n0b", "n1", P(4));
  net.c("n1", "0", P(5));
  net.r("n1", "0", P(6));
  opamp("n1", "i1n", "a1", KIND_CLAMP_INPUT);
  // Non-inverting, gain 1 + 10k / 1k above the corner of the 1k / 10 µF ground leg.
  net.r("a1", "i1n", P(7));
  net.r("i1n", "i1g", P(8));
  net.c("i1g", "0", P(9));
  net.c("n1", "i1n", P(10));
  out.protectionPort = net.port("n1", "i1n");
  device(KIND_DIODE_PAIR, out.protectionPort, 1);  // protection diodes across the op-amp's inputs
}

// Tone stack fed from "a1", then a non-inverting stage of gain 1 + P24 / P25. Names get the channel suffix.
void CircuitBuilder::toneNetwork(std::string const& s, int firstKnob, bool fat) {
  std::string const Tn = "T" + s, N = "N" + s, Tb = "Tb" + s, Mb = "Mb" + s, tw = "tw" + s, Pf = "P" + s;
  std::string const i2p = "i2p" + s, i2n = "i2n" + s, a2 = "a2" + s;
  net.c("a1", Tn, P(11));
  net.r("a1", N, P(12));
  net.c(N, Tb, P(13));
  net.c(N, Mb, P(14));
  pot(Tn, tw, Tb, firstKnob);            // treble
  knobResistor(Tb, Mb, firstKnob + 2);   // bass
  knobResistor(Mb, "0", firstKnob + 3);  // middle
  net.c("a1", Pf, P(18));
  net.r(Pf, "0", P(19));
  contact(Pf, Tn, fat);
  net.c(tw, i2p, P(20));
  net.r(i2p, "0", P(21));
  net.c(i2p, "0", P(22));
  net.c(i2p, i2n, P(23));
  opamp(i2p, i2n, a2, KIND_CLAMP_RAIL);
  net.r(a2, i2n, P(24));
  net.r(i2n, "0", P(25));
}

void CircuitBuilder::channelA() {
  toneNetwork("a", KR_TREBLE_A_TOP, setting.fatA);
  net.c("a2a", "a2c", P(26));
  net.r("a2c", "V", P(27));
  pot("V", "vw", "0", KR_VOLUME_A_TOP);
  net.c("V", "Bc", P(29));
  net.r("Bc", "0", P(30));
  contact("Bc", "vw", setting.brightA);
  net.c("vw", "vc", P(31));
  net.r("vc", "i3p", P(32));
  net.r("i3p", "0", P(33));
  net.c("i3p", "i3n", P(34));
  opamp("i3p", "i3n", "a3", KIND_CLAMP_RAIL);
  net.r("a3", "i3n", P(35));  // gain 1 + 5.6k / 1k
  net.r("i3n", "0", P(37));
  net.c("a3", "A0", P(38));
  net.r("A0", "0", P(39));
  net.r("A0", "A1", setting.channelB ? SELECTOR_OPEN : SELECTOR_CLOSED);
}

void CircuitBuilder::channelB() {
  toneNetwork("b", KR_TREBLE_B_TOP, setting.fatB);
  net.r("a2b", "gc0", P(27));
  net.c("gc0", "Vb", P(26));
  pot("Vb", "gw", "0", KR_GAIN_B_TOP);
  net.c("Vb", "Bcb", P(29));
  net.r("Bcb", "0", P(30));
  contact("Bcb", "gw", setting.brightB);
  net.r("gw", "gc", P(32));
  net.c("gc", "i3pb", P(31));
  net.r("i3pb", "0", P(33));
  net.c("i3pb", "i3nb", P(34));
  opamp("i3pb", "i3nb", "a3b", KIND_CLAMP_RAIL);
  net.r("a3b", "i3nb", P(36));  // gain 1 + 4.7k / 1k
  net.r("i3nb", "0", P(37));

  // Diode clipper at "X"; while channel A plays, 500 ohm mutes it.
  net.c("a3b", "x1", P(40));
  net.r("x1", "X", P(41));
  net.c("X", "0", P(42));
  net.r("X", "0", P(43));
  device(KIND_DIODE_PAIR, net.port("X", "0"), 1);
  out.devs.back().averaged = true;  // its current averaged over each sample: the clipper aliases far less
  net.r("X", "0", setting.channelB ? MUTE_OPEN : P(44));

  // Self-biased JFET stage: gate "X", drain "D", source "S", fed from "vdd".
  net.n("vdd");
  source("vdd", P(45), IN_SUPPLY);
  net.c("vdd", "0", P(46));
  net.r("vdd", "D", P(47));
  net.r("S", "0", P(48));
  net.c("S", "0", P(49));
  out.jfetPort = net.port("X", "S");
  net.port("D", "S");
  device(KIND_JFET, out.jfetPort, 2);

  net.c("D", "Mt", P(50));
  pot("Mt", "mw", "0", KR_MASTER_B_TOP);
  net.r("mw", "A1", setting.channelB ? SELECTOR_CLOSED : SELECTOR_OPEN);
}

}  // namespace r318
