#pragma once
// The frequencies of the response plot's points: 20 Hz to 20 kHz, equally spaced on a log scale. Whoever
// computes the curves evaluates them there; the plot spreads the points evenly across its width.
#include <cmath>

namespace r318gui {

constexpr int PLOT_POINTS = 120;

// Frequency of plot point i.
inline double plotFrequency(int i) { return 20 * std::pow(1000.0, i / static_cast<double>(PLOT_POINTS - 1)); }

}  // namespace r318gui
