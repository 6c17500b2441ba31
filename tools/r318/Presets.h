#pragma once
// Named settings used by `r318 demo` and `r318 bench`, written as the -p arguments a user would type, so they
// go through the same name and value checks against the plug-in.
#include <string>
#include <vector>

namespace r318cli {

struct Preset {
  const char* name;      // for tables and messages
  const char* fileName;  // demo output, without the folder
  std::vector<std::string> params;
};

inline const std::vector<Preset>& demoPresets() {
  static const std::vector<Preset> presets = {
      {"clean A", "clean-a.wav", {"Channel (A/B)=A", "A: Volume=4", "A: Treble=6", "A: Bass=5"}},
      {"B crunch with reverb",
       "crunch-b-reverb.wav",
       {"Channel (A/B)=B", "B: Gain=4", "B: Master Volume=5", "B: Treble=6", "Reverb=4"}},
      {"B high gain with speaker",
       "high-gain-b-speaker.wav",
       {"Channel (A/B)=B", "B: Gain=9", "B: Pull Fat (gain)=Pulled", "B: Master Volume=4", "B: Middle=6", "Reverb=1.5",
        "26=1"}},
  };
  return presets;
}

inline const Preset& highGainPreset() { return demoPresets()[2]; }

}  // namespace r318cli
