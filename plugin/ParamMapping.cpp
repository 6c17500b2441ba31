// The parameter values onto the amplifier: the circuit's Setting, the amplifier's own flags, and the rule that
// switches rebuild at once while knobs glide.
#include <cmath>

#include "amp/Amp.h"
#include "plugin/Plugin.h"

namespace r318 {
namespace {

bool on(double v) { return v > 0.5; }

// Rounded to the nearest integer: below 1 is 0, 1 is 1, 2 or more is 2.
std::int32_t taperOf(double v) {
    double const r = std::round(v);
    if (r >= 2) return TAPER_LINEAR;
    return r == 1 ? TAPER_LOG10 : TAPER_LOG15;
}

bool sameTopology(Setting const& a, Setting const& b) {
    return a.fatA == b.fatA && a.brightA == b.brightA && a.fatB == b.fatB && a.brightB == b.brightB &&
           a.channelB == b.channelB && a.inputLow == b.inputLow && a.taper == b.taper &&
           a.tankLinear == b.tankLinear;
}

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

}  // namespace

Setting Plugin::target() const {
    auto knob = [this](int id) { return value(id) / 10; };
    Setting s;
    s.volumeA = knob(P_A_VOLUME);
    s.trebleA = knob(P_A_TREBLE);
    s.middleA = knob(P_A_MIDDLE);
    s.bassA = knob(P_A_BASS);
    s.gainB = knob(P_B_GAIN);
    s.masterB = knob(P_B_MASTER);
    s.trebleB = knob(P_B_TREBLE);
    s.middleB = knob(P_B_MIDDLE);
    s.bassB = knob(P_B_BASS);
    s.eqLevel = (value(P_EQ_LEVEL) + 5) / 10;
    s.eqQ = knob(P_EQ_Q);
    s.eqFreq = knob(P_EQ_FREQ);
    s.reverb = knob(P_REVERB);
    s.fatA = on(value(P_A_FAT));
    s.brightA = on(value(P_A_BRIGHT));
    s.fatB = on(value(P_B_FAT));
    s.brightB = on(value(P_B_BRIGHT));
    s.channelB = on(value(P_CHANNEL));
    s.inputLow = on(value(P_INPUT_JACK));
    s.taper = taperOf(value(P_TAPER));
    double const tank = value(P_TANK_NONLINEARITY);
    s.tankLinear = tank <= 0;
    s.tankDrive = tank;
    return s;
}

void Plugin::applyTo(Amp* amp, bool force) const {
    if (!amp) return;
    amp->inputGain = value(P_INSTRUMENT_LEVEL) / 1000;
    amp->powerClip = on(value(P_POWER_AMP));
    amp->speakerOn = on(value(P_SPEAKER));

    Setting const next = target();
    Core& core = amp->core;
    amp->setting = next;  // the knobs glide towards it inside the amplifier

    if (force) {
        core.apply(next);
        amp->glideCount = 0;
        amp->finishSpeakerFade();
        return;
    }
    if (!sameTopology(next, core.setting)) {
        core.apply(withTopologyOf(core.setting, next));
    } else if (next.tankDrive != core.setting.tankDrive) {
        core.setting.tankDrive = next.tankDrive;  // the tank's strength alone needs no rebuild
        if (next.tankDrive > 0) core.tank.setStrength(next.tankDrive);
    }
}

}  // namespace r318
