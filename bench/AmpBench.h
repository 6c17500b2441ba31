#pragma once
// What the amplifier benchmarks share: their guitar-like signal and the channel B setting they time.
#include <cmath>
#include <numbers>
#include <vector>

#include "amp/Amp.h"

namespace ampbench {

inline constexpr double RATE = 48000;

// A plucked-string-like test signal: a few harmonics with a decaying envelope, re-plucked every 0.5 s.
inline std::vector<float> guitarLike(int n) {
  std::vector<float> b(n);
  double const f = 110;
  for (int i = 0; i < n; ++i) {
    double const t = (i % 24000) / RATE;
    double s = 0;
    for (int h = 1; h <= 6; ++h) s += std::sin(2 * std::numbers::pi * f * h * t) / h;
    b[i] = static_cast<float>(0.6 * std::exp(-4 * t) * s);
  }
  return b;
}

// Channel B at full gain, half master and half reverb, through the loudspeaker.
inline void channelBHot(r318::Amp& amp) {
  r318::Setting s = amp.setting;
  s.channelB = true;
  s.gainB = 1.0;
  s.masterB = 0.5;
  s.reverb = 0.5;
  amp.setting = s;
  amp.core.apply(s);
  amp.speakerOn = true;
  amp.finishSpeakerFade();
}

}  // namespace ampbench
