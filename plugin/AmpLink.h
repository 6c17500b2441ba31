#pragma once
// The shell's only contact with amplifier objects: creating, copying, running and deleting them all go
// through these functions, so the rest of the shell needs no more than a forward declaration of Amp.
#include <atomic>

#include "plugin/Plugin.h"

namespace r318 {

// A settled amplifier at `rate` × `factor`, or null when `abort` was seen. [any non-audio thread]
Amp* buildAmp(double rate, int factor, const std::atomic<bool>* abort);
Amp* copyOf(const Amp& a);
void destroyAmp(Amp* a);
// Complete state copy into an existing amplifier (no allocation once the shapes match).
void assignAmp(Amp& dst, const Amp& src);
int factorOf(const Amp& a);
// Runs n mono samples in place; may allocate while a knob glides (the circuit is rebuilt).
void runAmp(Amp& a, float* buf, int n);
// The six stage drives, normalised for display (1 = nominal clipping), and restarts the peak holds.
void takeMeters(Amp& a, double drive[NUM_METERS]);

}  // namespace r318

namespace r318 {
void destroyCore(Core* c);
// Deletes a chain of pairs linked through `next`, with all their amplifiers.
void deletePairs(AmpPair* head);
}
