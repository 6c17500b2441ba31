#pragma once
// The demo's own guitar DI: a 20-second riff in E minor at 120 bpm (palm-muted chugs with power chords, a
// single-note lick, strummed open chords, a ringing final chord), played on plucked strings through a pickup.
#include <vector>

#include "tools/r318/PluckedString.h"

namespace r318cli {

constexpr double DEMO_SECONDS = 20.0;
constexpr float DEMO_PEAK = 0.5f;

std::vector<Pluck> demoRiff();

// The riff rendered at `rate`, mono, DEMO_SECONDS long, scaled to a peak of DEMO_PEAK.
std::vector<float> demoGuitar(int rate);

}  // namespace r318cli
