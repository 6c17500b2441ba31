// The frame signature: a text key of everything a frame shows, so the timer repaints only on change.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "gui/Gui.h"

namespace r318gui {

namespace {

// Appends while the text is at most 510 bytes long and keeps it below 512 with its terminator.
struct KeyBuffer {
  char text[512];
  size_t length = 0;
  template <typename... Args>
  void append(const char* format, Args... args) {
    if (length > 510) return;
    int n = std::snprintf(text + length, sizeof text - length, format, args...);
    length = std::min(length + static_cast<size_t>(std::max(n, 0)), size_t{511});
  }
};

}  // namespace

std::string Gui::signature() const {
  KeyBuffer key;
  for (int i = 0; i < N_PARAMS; ++i) key.append("%.4g|", getParam ? getParam(i) : 0.0);
  key.append("%.1f|", peakDb);
  key.append("%d|%d|%d|", static_cast<int>(std::lround(200 * OutputMeter::scaleOf(output.level))),
             static_cast<int>(std::lround(200 * OutputMeter::scaleOf(output.held))), output.clipLit() ? 1 : 0);
  for (double d : drive)
    key.append("%d|", static_cast<int>(std::lround(60 * std::log10(std::clamp(d, 0.0, 999.0) + 1))));
  int tenths = 0;
  if (plotPending)
    tenths = static_cast<int>(
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() * 10);
  key.append("%d|%d|%d|%d|%d|%d|%d", processing ? 1 : 0, osShown, draggedKnob, hover, helpVisible ? 1 : 0, width,
             tenths);
  const PresetState preset = readPreset ? readPreset() : PresetState{};
  key.append("|%d|%d|%d|%d|", preset.changed ? 1 : 0, menuOpen ? 1 : 0, menuHover, saveError.empty() ? 0 : 1);
  return std::string(key.text, key.length) + preset.name + "|" + (readStatus ? readStatus() : std::string());
}

}  // namespace r318gui
