#include "gui/Status.h"

#include <algorithm>
#include <cstdio>

namespace r318gui {

namespace {
constexpr const char* SEPARATOR = " \xc2\xb7 ";
}

std::string formatStatus(double cpuLoad, int oversampling, double sampleRate, bool idle) {
  char line[160];
  std::snprintf(line, sizeof line, "CPU %.0f %% of one core%s%dx oversampling%s%.0f Hz%s", 100 * cpuLoad, SEPARATOR,
                oversampling, SEPARATOR, sampleRate, idle ? " \xc2\xb7 idle (silent input)" : "");
  return line;
}

std::string statusTailOf(const std::string& line) {
  size_t at = line.find(SEPARATOR);
  return at == std::string::npos ? std::string() : line.substr(at);
}

bool refreshStatus(const std::string& line, std::string& shown, std::string& tail, int& ticks) {
  std::string newTail = statusTailOf(line);
  ++ticks;
  if (ticks > 14 || newTail != tail || shown.empty()) {
    ticks = 0;
    tail = std::move(newTail);
    shown = line;
    return true;
  }
  return false;
}

void decayDrive(double drive[6], const double meters[6]) {
  for (int i = 0; i < 6; ++i) drive[i] = std::max(0.85 * drive[i], meters[i]);
}

}  // namespace r318gui
