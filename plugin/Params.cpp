#include "plugin/Params.h"

#include <algorithm>
#include <cmath>

namespace r318 {

namespace {

const char* const N_PULL[] = {"Pushed in", "Pulled"};
const char* const N_CHAN[] = {"A", "B"};
const char* const N_JACK[] = {"High (1 Mohm)", "Low (60 kohm, -12 dB)"};
const char* const N_PWR[] = {"Linear (no clipping)", "On (clipping at 100 W into 4 ohm)"};
const char* const N_OS[] = {"1x", "2x", "4x"};
const char* const N_TAP[] = {"Log 15 % (original)", "Log 10 %", "Linear"};
const char* const N_REF[] = {"Peak of your playing (auto)", "0 dBFS (fixed, before this version)"};
const char* const N_RESP[] = {"Off (loudspeaker as set)", "On (the loaded response, when there is one)"};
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
    {"Cabinet response", 0, 1, 1, N_RESP, 2},
    {"Cabinet response level (dB)", -24, 24, 0, nullptr, 0},
};

double clampToRange(int id, double v) { return std::max(std::min(v, PD[id].max), PD[id].min); }

namespace {

// Knob positions (0..1) of the EQ frequency's breakpoints and their frequencies in Hz.
constexpr double EQ_D[] = {0.0, 0.28, 0.5, 0.72, 1.0};
constexpr double EQ_F[] = {100.0, 200.0, 500.0, 1000.0, 5000.0};

}  // namespace

double eqFrequency(double value) {
  double d = value / 10.0;
  if (!(d > 0.0)) d = 0.0;
  if (d > 1.0) d = 1.0;
  int seg = 0;
  while (seg < 3 && d > EQ_D[seg + 1]) ++seg;
  return EQ_F[seg] * std::pow(EQ_F[seg + 1] / EQ_F[seg], (d - EQ_D[seg]) / (EQ_D[seg + 1] - EQ_D[seg]));
}

double eqKnobForFrequency(double hz) {
  if (!(hz > EQ_F[0])) return 0.0;
  if (hz >= EQ_F[4]) return 10.0;
  int seg = 0;
  while (seg < 3 && hz > EQ_F[seg + 1]) ++seg;
  const double along = std::log(hz / EQ_F[seg]) / std::log(EQ_F[seg + 1] / EQ_F[seg]);
  return 10.0 * (EQ_D[seg] + (EQ_D[seg + 1] - EQ_D[seg]) * along);
}

int desiredOversampling(double value) {
  double r = std::round(value);
  if (r < 1.0) return 1;
  if (r == 1.0) return 2;
  return 4;
}

}  // namespace r318
