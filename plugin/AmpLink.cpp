// The shell's amplifier glue: the one place that creates, copies, runs and deletes amplifiers.
#include "plugin/AmpLink.h"

#include "amp/Amp.h"
#include "amp/Core.h"

namespace r318 {

AmpPair::~AmpPair() {
  delete first;
  delete second;
}

void deletePairs(AmpPair* node) {
  while (node) {
    AmpPair* next = node->next;
    delete node;
    node = next;
  }
}

Amp* buildAmp(double rate, int factor, const std::atomic<bool>* abort) { return newAmp(rate, factor, abort).release(); }
Amp* copyOf(const Amp& a) { return new Amp(a); }
void destroyAmp(Amp* a) { delete a; }
void destroyCore(Core* c) { delete c; }
void assignAmp(Amp& dst, const Amp& src) { dst = src; }
int factorOf(const Amp& a) { return a.os; }
void runAmp(Amp& a, float* buf, int n) { a.process(buf, n); }

void takeMeters(Amp& a, double drive[NUM_METERS]) {
  const Parts& P = a.parts;
  drive[0] = a.meters[METER_INPUT] / P[99];      // op-amp swing, 11 V
  drive[1] = a.meters[METER_CHANNEL_A] / P[98];  // 13.5 V
  drive[2] = a.meters[METER_CLIPPER] / 0.6;      // diode knee
  drive[3] = a.meters[METER_FET] / 6.0;
  drive[4] = a.meters[METER_EQ] / P[98];
  drive[5] = a.meters[METER_POWER] * a.meters[METER_POWER] * 0.5 / P[139];  // sine watts into the load
  for (double& m : a.meters) m = 0.0;
}

}  // namespace r318
