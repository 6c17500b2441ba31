#pragma once
// The editor's status line and drive readings, as the timer updates them on every tick.
#include <string>

namespace r318gui {

// "CPU n % of one core · Nx oversampling · R Hz" and the idle mark, at most 159 bytes.
std::string formatStatus(double cpuLoad, int oversampling, double sampleRate, bool idle);

// Everything from the first " · " separator on; empty when there is none.
std::string statusTailOf(const std::string& line);

// Takes a freshly formatted line into the shown one. The CPU figure changes only every 15 ticks, so the line
// does not cause a repaint by itself; a change of the rest of the line shows at once. True when replaced.
bool refreshStatus(const std::string& line, std::string& shown, std::string& tail, int& ticks);

// Peak-hold with a fall of 0.85 per tick: a reading jumps up to a new meter value at once.
void decayDrive(double drive[6], const double meters[6]);

}  // namespace r318gui
