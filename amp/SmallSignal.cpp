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

constexpr double TWO_PI = 6.283185307179586;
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

double magnitude(Core const& core, dk::Linearisation const& lin, double f, bool speaker) {
  const double w = TWO_PI * f;
  const dk::Out& out = core.net.outs.at(0);
  const std::complex<double> h = dk::acResponse(core.net, lin.G, lin.blocks, f, 0, out.a, out.b);
  double m = std::abs(h) * std::abs(powerStageResponse(powerStageValues(core.parts), w));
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

void responseCurve(Core& core, Setting const& setting, bool speaker, std::vector<double> const& frequencies,
                   std::vector<double>& curve) {
  core.apply(setting);
  const dk::Linearisation lin = dk::linearise(core.runner);
  const double norm = std::max(magnitude(core, lin, NORMALISED_AT, speaker), 1e-30);
  curve.resize(frequencies.size());
  for (std::size_t i = 0; i < frequencies.size(); ++i)
    curve[i] = 20 * std::log10(std::max(magnitude(core, lin, frequencies[i], speaker) / norm, 1e-12));
}

Setting referenceSetting(Setting const& played) {
  Setting s;  // continuous controls at 0.5, no reverb, no pulls, channel A
  s.reverb = 0;
  s.inputLow = played.inputLow;
  s.taper = played.taper;
  s.tankLinear = false;
  s.tankDrive = 5;
  return s;
}

}  // namespace r318
