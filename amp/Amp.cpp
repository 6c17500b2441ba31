#include "amp/Amp.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace r318 {
namespace {

// The continuous controls that glide, in the setting's order.
constexpr double Setting::*GLIDING[] = {&Setting::volumeA, &Setting::trebleA, &Setting::middleA, &Setting::bassA,
                                        &Setting::gainB,   &Setting::masterB, &Setting::trebleB, &Setting::middleB,
                                        &Setting::bassB,   &Setting::eqLevel, &Setting::eqQ,     &Setting::eqFreq,
                                        &Setting::reverb};

constexpr double GLIDE_SNAP = 1e-4;       // closer than this, a control jumps to its target
constexpr double IMPULSE_SECONDS = 0.25;  // the power stage's and the loudspeaker's responses have died away

// Σ|h[n]| over the first n samples of a linear filter's impulse response: the most by which it can raise the
// peak of a bounded input. Runs a cleared copy.
template <class Filter>
double worstCaseGain(Filter filter, int n) {
  filter.clear();
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += std::fabs(filter(i == 0 ? 1.0 : 0.0));
  return sum;
}

}  // namespace

void Amp::init(double rate_, int os_, Parts const& parts_, Setting const& setting_, std::atomic<bool> const* abort,
               dk::Engine engine) {
  rate = rate_;
  os = std::max(1, os_);
  parts = parts_;
  setting = setting_;
  double const fs = rate * os;

  core.init(fs, parts, setting, engine);
  core.settle(0.5, abort);
  settled = core;

  power.design(fs, powerStageValues(parts), os > 1);
  speaker.design(fs, SpeakerParams{});
  finishSpeakerFade();
  resampler.design(os, power.antialiased ? CircuitSmoothing::pairMean : CircuitSmoothing::none);
  designGuard();
  glideCount = 0;
  recoverHold = 0;
  std::fill(std::begin(meters), std::end(meters), 0.0);
  valid = true;
}

void Amp::process(float* buf, int n) {
  if (!valid) {
    std::fill(buf, buf + std::max(0, n), 0.0f);
    return;
  }
  for (int j = 0; j < n; ++j) {
    double const x = inputVolts(buf[j]);
    if (++glideCount >= GLIDE_PERIOD) {
      glideCount = 0;
      glideStep();
    }
    double const y = resampler.process(x, [this](double v) noexcept { return run1(v); });
    buf[j] = static_cast<float>(guard(y));
  }
}

double Amp::inputVolts(float sample) const noexcept {
  if (!(std::fabs(sample) <= FLT_MAX)) return 0.0;  // NaN and infinities count as silence
  return std::clamp(sample * inputGain, -INPUT_LIMIT, INPUT_LIMIT);
}

// Every continuous control moves 1 − g of the way to its target (15 ms time constant); the circuit follows when
// something moved.
void Amp::glideStep() {
  double const g = std::exp(-GLIDE_PERIOD / (GLIDE_TIME * rate));
  Setting next = core.setting;
  bool moved = false;
  for (auto field : GLIDING) {
    double const target = setting.*field;
    double& current = next.*field;
    double const d = target - current;
    if (d == 0) continue;
    current = std::fabs(d) > GLIDE_SNAP ? current + d * (1 - g) : target;
    moved = true;
  }
  if (moved) core.glide(next);
}

// The guard tells a numerical blow-up from loud music. The circuit's output, the power stage's input, is driven
// by op-amps and stays within their rails (under 8.3 V of the 13.5 V for every setting and input tried). The
// stages behind it are fixed linear filters, and a filter leaves a bounded input at most Σ|h[n]| times larger.
// So no setting, however loud and with the power stage linear, gives more than rails × Σ|h| of the power stage
// × Σ|h| of the louder of output capacitor and loudspeaker × Σ|h| of the decimation filter: 7 to 13 times the
// loudest output any setting was found to give. Beyond that, or not finite, the circuit has blown up.
void Amp::designGuard() {
  int const n = static_cast<int>(IMPULSE_SECONDS * rate * os);
  double const behindPowerStage = std::max(worstCaseGain(power.outputFilter, n), worstCaseGain(speaker, n));
  double decimation = 1;
  if (os > 1) {
    decimation = 0;
    for (double h : resampler.fir) decimation += std::fabs(h);
  }
  double const loudest =
      parts[P_CLAMP_RAIL] * worstCaseGain(power.powerFilter, n) * behindPowerStage * decimation / DIGITAL_SCALE;
  blowUp = std::max(BLOW_UP, loudest);
}

double Amp::guard(double y) {
  if (std::fabs(y) < blowUp) {
    if (recoverHold > 0) --recoverHold;
    return y;
  }
  if (recoverHold <= 0) {
    recover();
  } else {
    --recoverHold;
  }
  return 0.0;
}

// Back to the settled operating point with the current controls; every filter starts from silence. The circuit
// stays as it is compiled and takes the settled state, which allocates nothing; only a circuit whose sizes differ
// from the settled one's is copied from it and rebuilt.
void Amp::recover() {
  if (!core.restoreState(settled)) {
    Setting const current = core.setting;
    core = settled;
    core.apply(current);
  }
  resampler.clear();
  power.clear();
  speaker.clear();
  recoverHold = static_cast<int>(0.1 * rate) - 1;  // the recovering sample is the first of the 100 ms
}

double Amp::run1(double x) noexcept {
  double o[CIRCUIT_OUTPUTS];
  core.step(x, o);
  updateMeters(o);

  double y = power.powerFilter.run<1>(o[0]);
  y = power.output(y, powerClip);
  meters[METER_POWER] = std::max(meters[METER_POWER], std::fabs(y));

  double const terminals = power.outputFilter.run<1>(y);
  double const pressure = speaker(y);  // runs always, so a switch-over starts from a running model
  return speakerBlend(terminals, pressure) / DIGITAL_SCALE;
}

void Amp::updateMeters(double const* o) noexcept {
  auto hold = [this](AmpMeter m, double v) { meters[m] = std::max(meters[m], v); };
  hold(METER_INPUT, std::fabs(o[1]));
  hold(METER_CHANNEL_A, std::max(std::fabs(o[2]), std::fabs(o[3])));
  hold(METER_CLIPPER, std::fabs(o[4]));
  hold(METER_FET, std::fabs(o[5] - core.drainRef));
  hold(METER_EQ, std::fabs(o[6]));
}

// Cross-fade of 20 ms between the terminal voltage and the speaker's pressure, along a smoothstep.
double Amp::speakerBlend(double terminals, double pressure) noexcept {
  double const target = speakerOn ? 1.0 : 0.0;
  double const step = 1 / (SPEAKER_FADE * rate * os);
  if (target > speakerMix) speakerMix = std::min(speakerMix + step, target);
  if (target < speakerMix) speakerMix = std::max(speakerMix - step, target);
  if (speakerMix <= 0) return terminals;
  double const s = speakerMix * speakerMix * (3 - 2 * speakerMix);
  return terminals + s * (pressure - terminals);
}

}  // namespace r318
