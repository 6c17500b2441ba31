// Value texts of the parameters, both ways. The EQ frequency and the instrument level show a second figure
// in brackets, computed from the unrounded value: "6.8 (893 Hz)", "153 mV (-17.1 dBu)". Reading such a
// text back honours both figures, so value -> text -> value -> text always gives the same text, and a
// figure typed alone with its unit ("893 Hz", "-17.1 dBu") sets exactly that frequency or level.
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "plugin/CLocale.h"
#include "plugin/Params.h"

namespace r318 {

namespace {

constexpr double SQRT2 = 1.4142135623730951;
constexpr double DBU_VOLTS = 0.7745966692;  // RMS voltage of 0 dBu

// dBu of a peak level in millivolts, read as a sine: mV peak -> V RMS against 0 dBu.
double millivoltsToDbu(double mv) {
  if (mv > 1e-6) return 20.0 * std::log10(mv / 1000.0 / SQRT2 / DBU_VOLTS);
  return 20.0 * std::log10(9.128709292241653e-10);
}

double dbuToMillivolts(double dbu) { return 1000.0 * SQRT2 * DBU_VOLTS * std::pow(10.0, dbu / 20.0); }

// The knob position for a typed frequency. Beyond the knob's ends it continues (logarithmically, monotonic),
// so that a frequency out of reach reads as a value out of range, as a number out of range does, instead of
// quietly becoming the nearest end.
double eqKnobForFigure(double hz) {
  const double lo = eqFrequency(0.0), hi = eqFrequency(10.0);
  if (hz < lo) return std::log(std::max(hz, DBL_MIN) / lo);
  if (hz > hi) return 10.0 + std::log(hz / hi);
  return eqKnobForFrequency(hz);
}

struct Unit {
  const char* name;
  double scale;
};

// A text of two figures: the value in the parameter's own units, then in brackets the same value in
// another unit. Each figure stands for the interval of values that round to it.
struct TwoFigures {
  const char* format;  // the whole text, of the value and its second figure
  const char* leadFormat;
  double leadHalfStep;
  const char* secondFormat;
  double secondHalfStep;
  Unit units[2];  // spellings of the second figure's unit, matched in any case; unused ones are null
  double (*toSecond)(double value);
  double (*fromSecond)(double figure);  // non-decreasing
};

const TwoFigures EQ_FREQ_TEXT = {"%.1f (%.0f Hz)", "%.1f",         0.05, "%.0f", 0.5, {{"kHz", 1000.0}, {"Hz", 1.0}},
                                 eqFrequency,      eqKnobForFigure};
const TwoFigures LEVEL_TEXT = {
    "%.0f mV (%+.1f dBu)", "%.0f",         0.5, "%+.1f", 0.05, {{"dBu", 1.0}, {nullptr, 0.0}},
    millivoltsToDbu,       dbuToMillivolts};

const TwoFigures* twoFigures(int id) {
  if (id == P_EQ_FREQ) return &EQ_FREQ_TEXT;
  if (id == P_INSTRUMENT_LEVEL) return &LEVEL_TEXT;
  return nullptr;
}

int labelIndex(int id, double value) {
  double r = std::round(value);
  if (!(r >= 0.0)) return 0;
  return static_cast<int>(std::min(r, static_cast<double>(PD[id].count - 1)));
}

void skipSpaces(const char*& s) {
  while (std::isspace(static_cast<unsigned char>(*s))) ++s;
}

// After optional spaces, one of the second figure's units not followed by a letter: its scale (moving `s`
// past it), or 0.
double takeUnit(const TwoFigures& f, const char*& s) {
  const char* t = s;
  skipSpaces(t);
  for (const Unit& u : f.units) {
    if (!u.name) continue;
    const std::size_t n = std::strlen(u.name);
    if (strncasecmp(t, u.name, n) == 0 && !std::isalpha(static_cast<unsigned char>(t[n]))) {
      s = t + n;
      return u.scale;
    }
  }
  return 0.0;
}

// After the leading number and its own unit, if any: the bracketed second figure in its unit.
bool takeBracketedFigure(const TwoFigures& f, const char* s, double& figure) {
  skipSpaces(s);
  while (std::isalpha(static_cast<unsigned char>(*s))) ++s;
  skipSpaces(s);
  if (*s++ != '(') return false;
  const char* end;
  figure = leadingNumber(s, &end);
  if (end == s) return false;
  const double scale = takeUnit(f, end);
  figure *= scale;
  return scale != 0.0;
}

struct Interval {
  double lo, hi;
};

// The values that print as `figure`; "-0.0" stands for small negative values, "0.0" for small positive ones.
Interval roundingInterval(double figure, double half) {
  if (figure == 0.0) return std::signbit(figure) ? Interval{-half, -0.0} : Interval{0.0, half};
  return {figure - half, figure + half};
}

// `x` as printed with `format`, and that text read back.
double printed(const char* format, double x, char* text, std::size_t size) {
  std::snprintf(text, size, format, x);
  return leadingNumber(text);
}

bool shows(const TwoFigures& f, double value, const char* lead, const char* second) {
  char a[64], b[64];
  std::snprintf(a, sizeof a, f.leadFormat, value);
  std::snprintf(b, sizeof b, f.secondFormat, f.toSecond(value));
  return std::strcmp(a, lead) == 0 && std::strcmp(b, second) == 0;
}

// A value that prints as both figures, nearest the centre of the finer second one. When the figures
// disagree (one was edited, the other not), the leading figure counts, as it does alone.
double bothFigures(const TwoFigures& f, double lead, double second) {
  char leadText[64], secondText[64];
  const Interval l = roundingInterval(printed(f.leadFormat, lead, leadText, sizeof leadText), f.leadHalfStep);
  const Interval s = roundingInterval(printed(f.secondFormat, second, secondText, sizeof secondText), f.secondHalfStep);
  const double lo = std::max(l.lo, f.fromSecond(s.lo));
  const double hi = std::min(l.hi, f.fromSecond(s.hi));
  if (!(lo <= hi)) return lead;
  // The intervals' ends are where printing may round either way: the midpoint of both is the fallback.
  const double preferred = std::clamp(f.fromSecond(0.5 * (s.lo + s.hi)), lo, hi);
  for (double v : {preferred, 0.5 * (lo + hi)})
    if (shows(f, v, leadText, secondText)) return v;
  return lead;
}

double twoFigureValue(const TwoFigures& f, const char* text) {
  const char* end;
  const double lead = leadingNumber(text, &end);
  if (end == text || !std::isfinite(lead)) return lead;
  if (const double scale = takeUnit(f, end)) return f.fromSecond(lead * scale);  // "893 Hz" alone
  double second;
  if (!takeBracketedFigure(f, end, second) || !std::isfinite(second)) return lead;
  return bothFigures(f, lead, second);
}

}  // namespace

void valueToText(int id, double value, char* buffer, std::size_t size) {
  if (PD[id].labels) {
    std::snprintf(buffer, size, "%s", PD[id].labels[labelIndex(id, value)]);
    return;
  }
  CLocale c;
  if (const TwoFigures* f = twoFigures(id)) {
    std::snprintf(buffer, size, f->format, value, f->toSecond(value));
    return;
  }
  switch (id) {
    case P_OUTPUT_LEVEL:
    case P_RESPONSE_LEVEL:
      std::snprintf(buffer, size, "%+.1f dB", value);
      break;
    case P_EQ_LEVEL:
      std::snprintf(buffer, size, "%+.1f", value);
      break;
    default:
      std::snprintf(buffer, size, "%.1f", value);
      break;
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
  if (const TwoFigures* f = twoFigures(id)) {
    CLocale c;
    return twoFigureValue(*f, text);
  }
  return leadingNumber(text);
}

}  // namespace r318
