#include "gui/Texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gui/Layout.h"

namespace r318gui {

namespace {

constexpr double LOG15_BASE = 32.111111111111114;  // ((1 - 0.15) / 0.15)^2: half rotation gives 15 %
constexpr double LOG10_BASE = 81;                  // ((1 - 0.10) / 0.10)^2

int taperIndex(double taper) { return static_cast<int>(std::clamp(std::lround(taper), 0L, 2L)); }

const char* taperName(double taper) {
  const int t = taperIndex(taper);
  return t == 2 ? "linear" : t == 1 ? "log 10 %" : "log 15 %";
}

double potPercent(double v, double taper) {
  const double x = v / 10;
  if (x <= 0) return 0;
  if (x >= 1) return 100;
  const int t = taperIndex(taper);
  if (t == 2) return 100 * x;
  const double b = t == 1 ? LOG10_BASE : LOG15_BASE;
  return 100 * (std::pow(b, x) - 1) / (b - 1);
}

const char* pullSuffix(int pull, bool pulled) {
  if (!pulled) return "";
  if (pull == 4 || pull == 12) return " - FAT";
  if (pull == 5 || pull == 13) return " - BRIGHT";
  return "";
}

}  // namespace

double eqCentreFrequency(double v) {
  static constexpr double X[] = {0, 0.28, 0.5, 0.72, 1};
  static constexpr double F[] = {100, 200, 500, 1000, 5000};
  const double x = std::clamp(v / 10, 0.0, 1.0);
  int i = 0;
  while (i < 3 && x > X[i + 1]) ++i;
  return F[i] * std::pow(F[i + 1] / F[i], (x - X[i]) / (X[i + 1] - X[i]));
}

void lowerKnobText(int j, double level, double gain, double tank, char* out, std::size_t size) {
  if (j == 0) {
    const double volts = level > 1e-6 ? level : 1e-6;
    std::snprintf(out, size, "%.0f mV \xc2\xb7 %+.1f dBu", level,
                  20 * std::log10(volts / 1000 / 1.4142135623730951 / 0.7745966692));
  } else if (j == 1) {
    std::snprintf(out, size, "%+.1f dB", gain);
  } else if (tank <= 0) {
    std::snprintf(out, size, "linear (as 1.1)");
  } else {
    std::snprintf(out, size, "%.1f nonlinear", tank);
  }
}

void meterText(int row, double v, char* out, std::size_t size) {
  if (row != N_METERS - 1)
    std::snprintf(out, size, "%.0f %%", 100 * v);
  else if (v >= 10)
    std::snprintf(out, size, "%.0f W", v);
  else if (v >= 0.05)
    std::snprintf(out, size, "%.1f W", v);
  else
    std::snprintf(out, size, "-");
}

void outputPeakText(bool processing, double peak, char* out, std::size_t size) {
  if (!processing || peak < 1e-6)
    std::snprintf(out, size, "-");
  else
    std::snprintf(out, size, "%+.1f", 20 * std::log10(peak));
}

void referenceText(bool fixedReference, double peakDb, char* out, std::size_t size) {
  if (fixedReference)
    std::snprintf(out, size, "at 0 dBFS (old) \xc2\xb7 click: auto");
  else if (peakDb >= -900)
    std::snprintf(out, size, "at your peak (%.1f dBFS) \xc2\xb7 reset", peakDb);
  else
    std::snprintf(out, size, "at your peak (not heard yet)");
}

void knobText(int k, double v, double taper, bool pulled, char* out, std::size_t size) {
  const char* name = KNAME[k];
  switch (KPARAM[k]) {
    case -1:
      std::snprintf(out, size, "%s  (not simulated)", name);
      break;
    case 14:
      std::snprintf(out, size, "%s  %+.1f  (center = flat)", name, v);
      break;
    case 16:
      std::snprintf(out, size, "%s  %.1f  (about %.0f Hz)", name, v, eqCentreFrequency(v));
      break;
    case 15:
      std::snprintf(out, size, "%s  %.1f  (%s; left = broad, right = narrow)", name, v, taperName(taper));
      break;
    case 23:
      std::snprintf(out, size, "%s  %.1f  (pot %.0f %%, linear; spring tank)", name, v, 10 * v);
      break;
    default:
      std::snprintf(out, size, "%s  %.1f  (pot %.0f %%, %s)%s", name, v, potPercent(v, taper), taperName(taper),
                    pullSuffix(KPULL[k], pulled));
  }
}

}  // namespace r318gui
