#include "amp/SpeakerImpulse.h"

#include <cmath>
#include <complex>
#include <numbers>

#include "amp/Parts.h"
#include "amp/PowerStage.h"
#include "amp/Speaker.h"

namespace r318 {

namespace {

constexpr double BAND_LOW = 80.0;     // Hz
constexpr double BAND_HIGH = 6000.0;  // Hz
constexpr int BAND_STEPS = 240;       // 25 Hz apart

// |H(f)|² of a response at f Hz: the DFT at one frequency, with the phasor advanced by rotation.
double powerAt(std::vector<double> const& h, double f, double rate) {
  std::complex<double> const step = std::polar(1.0, -2 * std::numbers::pi * f / rate);
  std::complex<double> phasor = 1.0, sum = 0.0;
  for (double x : h) {
    sum += x * phasor;
    phasor *= step;
  }
  return std::norm(sum);
}

}  // namespace

// The model runs on the power stage's output y; the terminals see T(z)·y, the output capacitor's high-pass.
// On the terminals the model is S(z)/T(z): the model's impulse through the inverse of the first-order T,
// w[n] = w[n−1] + (p[n] + a1·p[n−1]) / b0, which stays bounded since S has zeros at DC.
std::vector<double> speakerImpulse(double rate) {
  Speaker speaker;
  speaker.design(rate, SpeakerParams{});
  PowerStage power;
  power.design(rate, powerStageValues(Parts{}));
  IirSection const& t = power.outputFilter;
  std::vector<double> h(static_cast<size_t>(std::lround(SPEAKER_IMPULSE_SECONDS * rate)));
  double previousP = 0.0, w = 0.0;
  for (size_t n = 0; n < h.size(); ++n) {
    double const p = speaker(n == 0 ? 1.0 : 0.0);
    w += (p + t.a[1] * previousP) / t.b[0];
    previousP = p;
    h[n] = w;
  }
  return h;
}

double guitarBandGain(std::vector<double> const& response, double rate) {
  double sum = 0.0;
  for (int i = 0; i <= BAND_STEPS; ++i)
    sum += powerAt(response, BAND_LOW + (BAND_HIGH - BAND_LOW) * i / BAND_STEPS, rate);
  return sum / (BAND_STEPS + 1);
}

}  // namespace r318
