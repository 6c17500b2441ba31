#include "amp/Controls.h"

#include "amp/Amp.h"

namespace r318 {
namespace {

bool on(double v) { return v > 0.5; }

// Rounded to the nearest integer: below 1 is 0, 1 is 1, 2 or more is 2.
std::int32_t taperOf(double v) {
  double const r = std::round(v);
  if (r >= 2) return TAPER_LINEAR;
  return r == 1 ? TAPER_LOG10 : TAPER_LOG15;
}

}  // namespace

bool sameCircuit(Setting const& a, Setting const& b) noexcept {
  return a.fatA == b.fatA && a.brightA == b.brightA && a.fatB == b.fatB && a.brightB == b.brightB &&
         a.channelB == b.channelB && a.inputLow == b.inputLow && a.taper == b.taper && a.tankLinear == b.tankLinear;
}

namespace {

// `running` with the switches, taper and tank fields of `next`; its knobs stay where they are.
Setting withTopologyOf(Setting running, Setting const& next) {
  running.fatA = next.fatA;
  running.brightA = next.brightA;
  running.fatB = next.fatB;
  running.brightB = next.brightB;
  running.channelB = next.channelB;
  running.inputLow = next.inputLow;
  running.taper = next.taper;
  running.tankLinear = next.tankLinear;
  running.tankDrive = next.tankDrive;
  return running;
}

// The stepped controls that are switched behind a fade.
constexpr double Controls::*FADED_SWITCHES[] = {&Controls::fatA,     &Controls::brightA, &Controls::channel,
                                                &Controls::fatB,     &Controls::brightB, &Controls::inputJack,
                                                &Controls::powerAmp, &Controls::taper};

}  // namespace

Setting settingOf(Controls const& c) noexcept {
  auto knob = [](double v) { return v / 10; };
  Setting s;
  s.volumeA = knob(c.volumeA);
  s.trebleA = knob(c.trebleA);
  s.middleA = knob(c.middleA);
  s.bassA = knob(c.bassA);
  s.gainB = knob(c.gainB);
  s.masterB = knob(c.masterB);
  s.trebleB = knob(c.trebleB);
  s.middleB = knob(c.middleB);
  s.bassB = knob(c.bassB);
  s.eqLevel = (c.eqLevel + 5) / 10;
  s.eqQ = knob(c.eqQ);
  s.eqFreq = knob(c.eqFreq);
  s.reverb = knob(c.reverb);
  s.fatA = on(c.fatA);
  s.brightA = on(c.brightA);
  s.fatB = on(c.fatB);
  s.brightB = on(c.brightB);
  s.channelB = on(c.channel);
  s.inputLow = on(c.inputJack);
  s.taper = taperOf(c.taper);
  s.tankLinear = c.tankNonlinearity <= 0;
  s.tankDrive = c.tankNonlinearity;
  return s;
}

bool switchesChange(Controls const& from, Controls const& to) noexcept {
  for (auto field : FADED_SWITCHES)
    if (from.*field != to.*field) return true;
  return false;
}

void applyFlags(Amp& amp, Controls const& c, bool force) noexcept {
  amp.inputGain = c.instrumentLevel / 1000;
  amp.powerClip = on(c.powerAmp);
  amp.speakerOn = on(c.speaker);
  if (force) amp.finishSpeakerFade();
}

void applyControls(Amp& amp, Controls const& c, bool force) {
  applyFlags(amp, c, false);

  Setting const next = settingOf(c);
  Core& core = amp.core;
  amp.setting = next;  // the knobs glide towards it inside the amplifier

  if (force) {
    core.apply(next);
    amp.glideCount = 0;
    amp.finishSpeakerFade();
    return;
  }
  if (!sameCircuit(next, core.setting)) {
    core.apply(withTopologyOf(core.setting, next));
  } else if (next.tankDrive != core.setting.tankDrive) {
    core.setting.tankDrive = next.tankDrive;  // the tank's strength alone needs no rebuild
    if (next.tankDrive > 0) core.tank.setStrength(next.tankDrive);
  }
}

}  // namespace r318
