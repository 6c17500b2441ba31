#include "tools/r318/ProgressBar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace r318cli {
namespace {
constexpr int WIDTH = 40;
}

ProgressBar::ProgressBar(std::string label) : label_(std::move(label)), enabled_(isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() {
  if (enabled_ && lastPercent_ >= 0) std::fprintf(stderr, "\r\033[K");
}

void ProgressBar::show(double fraction, double tailSeconds) {
  int const percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100.0);
  int const tenths = static_cast<int>(tailSeconds * 10.0);
  if (!enabled_ || (percent == lastPercent_ && tenths == lastTenths_)) return;
  lastPercent_ = percent;
  lastTenths_ = tenths;
  int const filled = percent * WIDTH / 100;
  std::fprintf(stderr, "\r%s [%s%s] %3d%%", label_.c_str(), std::string(filled, '#').c_str(),
               std::string(WIDTH - filled, '.').c_str(), percent);
  if (tenths > 0) std::fprintf(stderr, " + %.1f s of tail", tenths / 10.0);
  std::fflush(stderr);
}

}  // namespace r318cli
