#include "amp/SmallSignal.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "amp/PowerStage.h"
#include "amp/Speaker.h"
#include "dk/AcResponse.h"
#include "dk/Linearisation.h"

namespace r318 {
namespace {

constexpr double PI = 3.141592653589793;
constexpr double TWO_PI = 2 * PI;
constexpr double NORMALISED_AT = 1000;  // Hz

// tau s / (1 + tau s) at s = jw.
std::complex<double> highPass(double w, double tau) {
  const std::complex<double> jwt(0, w * tau);
  return jwt / (1.0 + jwt);
}

// The non-inverting stage with its frequency-dependent feedback leg, then the output capacitor into the load.
std::complex<double> powerStageResponse(PowerStageValues const& v, double w) {
  const double h = ((v.ra + v.rb) * v.rf + v.ra * v.rb) * v.c / v.ra;
  const double l = v.gain / (v.rf / (v.ra * v.rb / (v.ra + v.rb)) + 1);
  const std::complex<double> m =
      l * (std::complex<double>((v.rf + v.ra) / v.ra, w * h)) / std::complex<double>(1, w * v.rb * v.c);
  return m * highPass(w, v.capacitor * v.load);
}

// |Σ h[n]·e^(−iωn)| at ω radians per sample.
double tapsMagnitude(Oversampler::Taps const& h, double w) {
  std::complex<double> sum = 0;
  for (std::size_t n = 0; n < h.size(); ++n) sum += h[n] * std::polar(1.0, -w * static_cast<double>(n));
  return std::abs(sum);
}

// The circuit and the power stage are evaluated where the discretisation at `fs` maps f to (fs 0: at f
// itself); the cabinet model at f.
double magnitude(Core const& core, dk::Linearisation const& lin, double f, bool speaker, double fs = 0) {
  const double fw = fs > 0 ? warpedFrequency(f, fs) : f;
  const double w = TWO_PI * f;
  const dk::Out& out = core.net.outs.at(0);
  const std::complex<double> h = dk::acResponse(core.net, lin.G, lin.blocks, fw, 0, out.a, out.b);
  double m = std::abs(h) * std::abs(powerStageResponse(powerStageValues(core.parts), TWO_PI * fw));
  if (speaker) {
    static const SpeakerParams CABINET;
    // The cabinet model includes the output capacitor into its nominal load; that part is divided out.
    m *= std::abs(acoustic(f, CABINET) / highPass(w, CABINET.cOut * CABINET.rLoad));
  }
  return m;
}

}  // namespace

double responseMagnitude(Core const& core, double f, bool speaker) {
  return magnitude(core, dk::linearise(core.runner), f, speaker);
}

double warpedFrequency(double f, double fs) { return fs / PI * std::tan(PI * std::min(f / fs, 0.4999)); }

ResamplingResponse::ResamplingResponse(int os) : os_(std::max(os, 1)) {
  if (os_ == 1) return;
  Oversampler o;
  o.design(os_, CircuitSmoothing::pairMean);  // the power stage averages whenever the amplifier oversamples
  interpolation_ = o.interpolationTaps();
  decimation_ = o.fir;
}

double ResamplingResponse::magnitude(double f, double rate) const {
  if (os_ == 1) return 1;
  const double w = TWO_PI * f / (rate * os_);
  return tapsMagnitude(interpolation_, w) * std::fabs(std::cos(w / 2)) * tapsMagnitude(decimation_, w);
}

void responseCurve(Core& core, Setting const& setting, bool speaker, std::vector<double> const& frequencies,
                   std::vector<double>& curve, Running running) {
  core.apply(setting);
  const dk::Linearisation lin = dk::linearise(core.runner);
  const double fs = running.rate * std::max(running.os, 1);
  const ResamplingResponse resampling(running.rate > 0 ? running.os : 1);
  auto level = [&](double f) {
    return magnitude(core, lin, f, speaker, fs) * (running.rate > 0 ? resampling.magnitude(f, running.rate) : 1.0);
  };
  const double norm = std::max(level(NORMALISED_AT), 1e-30);
  curve.resize(frequencies.size());
  for (std::size_t i = 0; i < frequencies.size(); ++i)
    curve[i] = 20 * std::log10(std::max(level(frequencies[i]) / norm, 1e-12));
}

Setting referenceSetting(Setting const& played) {
  Setting s;  // continuous controls at 0.5, no reverb, no pulls
  s.reverb = 0;
  s.channelB = played.channelB;
  s.inputLow = played.inputLow;
  s.taper = played.taper;
  s.tankLinear = false;
  s.tankDrive = 5;
  return s;
}

}  // namespace r318
