#pragma once
// The 29 parameters: their static definitions and the text conversions hosts and the editor show.
// Ids 0..28 are the CLAP parameter ids and the saved-state ids; never renumber them, only append.
#include <cstddef>

namespace r318 {

struct ParamDef {
  const char* name;
  double min, max, def;
  const char* const* labels;  // option texts of a stepped parameter, null for continuous ones
  int count;                  // number of labels, 0 when there are none
};

constexpr int NUM_PARAMS = 29;

enum ParamId : int {
  P_A_VOLUME = 0,
  P_A_TREBLE,
  P_A_MIDDLE,
  P_A_BASS,
  P_A_FAT,
  P_A_BRIGHT,
  P_CHANNEL,
  P_B_GAIN,
  P_B_MASTER,
  P_B_TREBLE,
  P_B_MIDDLE,
  P_B_BASS,
  P_B_FAT,
  P_B_BRIGHT,
  P_EQ_LEVEL,
  P_EQ_Q,
  P_EQ_FREQ,
  P_INPUT_JACK,
  P_POWER_AMP,
  P_INSTRUMENT_LEVEL,
  P_OVERSAMPLING,
  P_OUTPUT_LEVEL,
  P_TAPER,
  P_REVERB,
  P_TANK_NONLINEARITY,
  P_INPUT_REFERENCE,
  P_SPEAKER,
  P_RESPONSE,
  P_RESPONSE_LEVEL
};

extern const ParamDef PD[NUM_PARAMS];

inline bool isStepped(int id) { return PD[id].labels != nullptr; }

// Clamps to the parameter's range, maximum first, then minimum.
double clampToRange(int id, double v);

// Centre frequency in Hz of the EQ for a knob value 0..10 (logarithmic between fixed breakpoints).
double eqFrequency(double value);
// Its inverse: the knob value 0..10 for a frequency, the nearest end outside 100..5000 Hz.
double eqKnobForFrequency(double hz);

// Oversampling factor (1, 2 or 4) for a value of the oversampling parameter.
int desiredOversampling(double value);

// Value to display text, truncated to `size` bytes including the terminator (like snprintf).
void valueToText(int id, double value, char* buffer, std::size_t size);

// Display text (or a label prefix, or a leading number, or a figure with its unit) to value; not clamped.
double textToValue(int id, const char* text);

// Locale-independent number parsing: the floating-point number at the start of `text`, 0 when none.
double leadingNumber(const char* text, const char** end = nullptr);

}  // namespace r318
