#include "amp/Meters.h"

#include <algorithm>
#include <cmath>

namespace r318 {
namespace {

constexpr double DIODE_KNEE = 0.6;  // V, where the clipper's diodes start to conduct
constexpr double FET_SWING = 6.0;   // V of drain swing around the operating point

}  // namespace

void takeStageDrives(Amp& amp, double drive[STAGE_METERS]) noexcept {
  Parts const& P = amp.parts;
  double* const m = amp.meters;
  drive[METER_INPUT] = m[METER_INPUT] / P[P_CLAMP_INPUT];  // the input op-amp's swing
  drive[METER_CHANNEL_A] = m[METER_CHANNEL_A] / P[P_CLAMP_RAIL];
  drive[METER_CLIPPER] = m[METER_CLIPPER] / DIODE_KNEE;
  drive[METER_FET] = m[METER_FET] / FET_SWING;
  drive[METER_EQ] = m[METER_EQ] / P[P_CLAMP_RAIL];
  drive[METER_POWER] = m[METER_POWER] * m[METER_POWER] * 0.5 / P[P_LOAD];  // sine watts into the load
  for (int i = 0; i < AMP_METERS; ++i) m[i] = 0.0;
}

void OutputPeak::take(float const* samples, int n) noexcept {
  float peak = peak_;
  for (int i = 0; i < n; ++i) peak = std::max(peak, std::fabs(samples[i]));
  peak_ = peak;
}

double OutputPeak::read() noexcept {
  double const peak = peak_;
  peak_ = 0.0f;
  return peak;
}

}  // namespace r318
