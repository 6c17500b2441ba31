#pragma once
// The control positions the amplifier circuit is built for.
#include <cstdint>

namespace r318 {

// Pot laws of the logarithmic ("A") pots.
enum Taper : std::int32_t { TAPER_LOG15 = 0, TAPER_LOG10 = 1, TAPER_LINEAR = 2 };

struct Setting {
  double volumeA = 0.5;  // knob / 10
  double trebleA = 0.5;
  double middleA = 0.5;
  double bassA = 0.5;
  double gainB = 0.5;
  double masterB = 0.5;
  double trebleB = 0.5;
  double middleB = 0.5;
  double bassB = 0.5;
  double eqLevel = 0.5;  // (knob + 5) / 10; 0.5 is flat
  double eqQ = 0.5;      // 0 broad, 1 narrow
  double eqFreq = 0.5;
  double reverb = 0.0;
  bool fatA = false;
  bool brightA = false;
  bool fatB = false;
  bool brightB = false;
  bool channelB = false;  // false: channel A
  bool inputLow = false;  // false: HIGH jack
  std::int32_t taper = TAPER_LOG15;
  bool tankLinear = false;
  double tankDrive = 5.0;  // "Reverb tank nonlinearity", 0..10; read by the core and the tank only

  bool operator==(Setting const&) const = default;
};

}  // namespace r318
