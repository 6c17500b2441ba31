#include "plugin/Params.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plugin/CLocale.h"

namespace r318 {

namespace {

const char* const N_PULL[] = {"Pushed in", "Pulled"};
const char* const N_CHAN[] = {"A", "B"};
const char* const N_JACK[] = {"High (1 Mohm)", "Low (60 kohm, -12 dB)"};
const char* const N_PWR[] = {"Linear (no clipping)", "On (clipping at 100 W into 4 ohm)"};
const char* const N_OS[] = {"1x", "2x", "4x"};
const char* const N_TAP[] = {"Log 15 % (original)", "Log 10 %", "Linear"};
const char* const N_REF[] = {"Peak of your playing (auto)", "0 dBFS (fixed, before this version)"};
const char* const N_SPK[] = {"Off (speaker terminals)", "On (2 x 12\" G12T-75, open back)"};

}  // namespace

const ParamDef PD[NUM_PARAMS] = {
    {"A: Volume", 0, 10, 5, nullptr, 0},
    {"A: Treble", 0, 10, 5, nullptr, 0},
    {"A: Middle", 0, 10, 5, nullptr, 0},
    {"A: Bass", 0, 10, 5, nullptr, 0},
    {"A: Pull Fat (volume)", 0, 1, 0, N_PULL, 2},
    {"A: Pull Bright (treble)", 0, 1, 0, N_PULL, 2},
    {"Channel (A/B)", 0, 1, 0, N_CHAN, 2},
    {"B: Gain", 0, 10, 5, nullptr, 0},
    {"B: Master Volume", 0, 10, 5, nullptr, 0},
    {"B: Treble", 0, 10, 5, nullptr, 0},
    {"B: Middle", 0, 10, 5, nullptr, 0},
    {"B: Bass", 0, 10, 5, nullptr, 0},
    {"B: Pull Fat (gain)", 0, 1, 0, N_PULL, 2},
    {"B: Pull Bright (treble)", 0, 1, 0, N_PULL, 2},
    {"EQ: Level", -5, 5, 0, nullptr, 0},
    {"EQ: Q", 0, 10, 5, nullptr, 0},
    {"EQ: Frequency", 0, 10, 5, nullptr, 0},
    {"Input jack", 0, 1, 0, N_JACK, 2},
    {"Power amp", 0, 1, 1, N_PWR, 2},
    {"Instrument level (mV peak)", 1, 5000, 100, nullptr, 0},
    {"Oversampling (distortion)", 0, 2, 1, N_OS, 3},
    {"Output level (dB)", -36, 24, 0, nullptr, 0},
    {"Pot taper (A pots)", 0, 2, 0, N_TAP, 3},
    {"Reverb", 0, 10, 0, nullptr, 0},
    {"Reverb tank nonlinearity (0 = linear as 1.1)", 0, 10, 5, nullptr, 0},
    {"Input reference", 0, 1, 0, N_REF, 2},
    {"Speaker (2 x 12\" Celestion G12T-75, open back)", 0, 1, 0, N_SPK, 2},
};

double clampToRange(int id, double v) { return std::max(std::min(v, PD[id].max), PD[id].min); }

double eqFrequency(double value) {
  static constexpr double D[] = {0.0, 0.28, 0.5, 0.72, 1.0};
  static constexpr double F[] = {100.0, 200.0, 500.0, 1000.0, 5000.0};
  double d = value / 10.0;
  if (!(d > 0.0)) d = 0.0;
  if (d > 1.0) d = 1.0;
  int seg = 0;
  while (seg < 3 && d > D[seg + 1]) ++seg;
  return F[seg] * std::pow(F[seg + 1] / F[seg], (d - D[seg]) / (D[seg + 1] - D[seg]));
}

int desiredOversampling(double value) {
  double r = std::round(value);
  if (r < 1.0) return 1;
  if (r == 1.0) return 2;
  return 4;
}

namespace {

// dBu of a peak level in millivolts, read as a sine: mV peak -> V RMS against 0.7745966692 V.
double millivoltsToDbu(double mv) {
  if (mv > 1e-6) return 20.0 * std::log10(mv / 1000.0 / 1.4142135623730951 / 0.7745966692);
  return 20.0 * std::log10(9.128709292241653e-10);
}

int labelIndex(int id, double value) {
  double r = std::round(value);
  if (!(r >= 0.0)) return 0;
  return static_cast<int>(std::min(r, static_cast<double>(PD[id].count - 1)));
}

}  // namespace

void valueToText(int id, double value, char* buffer, std::size_t size) {
  if (PD[id].labels) {
    std::snprintf(buffer, size, "%s", PD[id].labels[labelIndex(id, value)]);
    return;
  }
  CLocale c;
  switch (id) {
    case P_OUTPUT_LEVEL: std::snprintf(buffer, size, "%+.1f dB", value); break;
    case P_INSTRUMENT_LEVEL:
      std::snprintf(buffer, size, "%.0f mV (%+.1f dBu)", value, millivoltsToDbu(value));
      break;
    case P_EQ_LEVEL: std::snprintf(buffer, size, "%+.1f", value); break;
    case P_EQ_FREQ: std::snprintf(buffer, size, "%.1f (%.0f Hz)", value, eqFrequency(value)); break;
    default: std::snprintf(buffer, size, "%.1f", value); break;
  }
}

double leadingNumber(const char* text, const char** end) {
  CLocale c;
  char* stop = nullptr;
  double v = std::strtod(text, &stop);
  if (end) *end = stop;
  return v;
}

double textToValue(int id, const char* text) {
  for (int i = 0; i < PD[id].count; ++i) {
    const char* label = PD[id].labels[i];
    if (std::strncmp(text, label, std::strlen(label)) == 0) return i;
  }
  return leadingNumber(text);
}

}  // namespace r318
