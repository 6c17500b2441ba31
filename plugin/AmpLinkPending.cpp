// Amplifier glue for a build without the amplifier library: activation builds no amplifier, so the
// process callback writes silence. AmpLink.cpp is the real one.
#include "plugin/AmpLink.h"

namespace r318 {

AmpPair::~AmpPair() {
  destroyAmp(first);
  destroyAmp(second);
}

void deletePairs(AmpPair* node) {
  while (node) {
    AmpPair* next = node->next;
    delete node;
    node = next;
  }
}

Amp* buildAmp(double, int, const std::atomic<bool>*) { return nullptr; }
Amp* copyOf(const Amp&) { return nullptr; }
void destroyAmp(Amp*) {}
void assignAmp(Amp&, const Amp&) {}
int factorOf(const Amp&) { return 1; }
void runAmp(Amp&, float*, int) {}
void takeMeters(Amp&, double drive[NUM_METERS]) {
  for (int i = 0; i < NUM_METERS; ++i) drive[i] = 0.0;
}
void destroyCore(Core*) {}
void Plugin::applyTo(Amp*, bool) const {}

}  // namespace r318
