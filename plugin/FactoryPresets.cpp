#include "plugin/FactoryPresets.h"

#include "plugin/PresetValues.h"

namespace r318 {

namespace {

// Grouped by category. Each is level-matched by its output level to -23 LUFS (within 1 dB) on the demo riff at
// the default instrument level; `r318 demo` renders some of them, under their keys as file names.
const FactoryPreset TABLE[] = {
    {"clean-a",
     "Clean A",
     "Clean",
     "Channel A straight into the speaker terminals, even and open",
     {"Channel (A/B)=A", "A: Volume=4", "A: Treble=6", "A: Bass=5", "Output level (dB)=+3.5"}},
    {"bright-clean",
     "Bright Clean",
     "Clean",
     "Channel A with the bright pull, sparkling through the 2x12",
     {"Channel (A/B)=A", "A: Volume=4", "A: Treble=6", "A: Middle=4", "A: Pull Bright (treble)=Pulled", "Reverb=2",
      "Speaker=On", "Output level (dB)=-9"}},
    {"fat-clean",
     "Fat Clean",
     "Clean",
     "Channel A with the fat pull: a round, full clean for chords",
     {"Channel (A/B)=A", "A: Volume=4", "A: Treble=4.5", "A: Bass=6", "A: Pull Fat (volume)=Pulled", "Reverb=1.5",
      "Speaker=On", "Output level (dB)=+0.5"}},
    {"studio-clean",
     "Studio Clean",
     "Clean",
     "Channel A with a linear power amp and no speaker, for a cabinet of your own",
     {"Channel (A/B)=A", "A: Volume=3.5", "A: Treble=5.5", "A: Middle=5", "A: Bass=4.5", "Power amp=Linear",
      "Output level (dB)=+7.5"}},
    {"jazz-box",
     "Jazz Box",
     "Jazz",
     "Dark, warm channel A with full middle for hollow bodies",
     {"Channel (A/B)=A", "A: Volume=3.5", "A: Treble=2.5", "A: Middle=6", "A: Bass=6", "Reverb=1.5", "Speaker=On",
      "Output level (dB)=+9.5"}},
    {"mellow-jazz",
     "Mellow Jazz",
     "Jazz",
     "Fat pull and an EQ cut in the upper middle, soft as a neck pickup",
     {"Channel (A/B)=A", "A: Volume=3", "A: Treble=3", "A: Middle=6.5", "A: Bass=5", "A: Pull Fat (volume)=Pulled",
      "EQ: Level=-2", "EQ: Frequency=8", "Speaker=On", "Output level (dB)=+9"}},
    {"country-twang",
     "Country Twang",
     "Country",
     "Bright channel A with a hollowed middle and a spring behind it",
     {"Channel (A/B)=A", "A: Volume=4.5", "A: Treble=7", "A: Middle=4", "A: Bass=5", "A: Pull Bright (treble)=Pulled",
      "Reverb=3.5", "Speaker=On", "Output level (dB)=-13.5"}},
    {"chicken-picking",
     "Chicken Picking",
     "Country",
     "Snappy channel A with an EQ lift around 1.5 kHz and a little spring",
     {"Channel (A/B)=A", "A: Volume=5", "A: Treble=7.5", "A: Middle=6", "EQ: Level=2", "EQ: Frequency=7.6", "Reverb=2",
      "Speaker=On", "Output level (dB)=-10.5"}},
    {"surf-spring",
     "Surf Spring",
     "Spring",
     "Bright channel A drenched in a lively spring tank",
     {"Channel (A/B)=A", "A: Volume=4.5", "A: Treble=7", "A: Middle=5", "A: Pull Bright (treble)=Pulled", "Reverb=7.5",
      "Reverb tank nonlinearity (0 = linear as 1.1)=6", "Speaker=On", "Output level (dB)=-14.5"}},
    {"spring-wash",
     "Spring Wash",
     "Spring",
     "Quiet channel A under a deep, smooth spring, no speaker",
     {"Channel (A/B)=A", "A: Volume=3", "A: Treble=5", "A: Bass=5.5", "Reverb=9.5",
      "Reverb tank nonlinearity (0 = linear as 1.1)=2", "Output level (dB)=+6"}},
    {"drippy-crunch",
     "Drippy Crunch",
     "Spring",
     "Channel B at low gain with the spring up front",
     {"Channel (A/B)=B", "B: Gain=3.5", "B: Master Volume=5", "B: Treble=6.5", "Reverb=6.5", "Speaker=On",
      "Output level (dB)=-2"}},
    {"crunch-b-reverb",
     "Crunch with Reverb",
     "Crunch",
     "Channel B at moderate gain with a splash of spring, no speaker",
     {"Channel (A/B)=B", "B: Gain=4", "B: Master Volume=5", "B: Treble=6", "Reverb=4", "Output level (dB)=+4.5"}},
    {"blues-crunch",
     "Blues Crunch",
     "Crunch",
     "Low-gain channel B with a pushed middle, touch-sensitive",
     {"Channel (A/B)=B", "B: Gain=3", "B: Master Volume=5", "B: Treble=5", "B: Middle=6.5", "Reverb=1.5", "Speaker=On",
      "Output level (dB)=+7"}},
    {"edge-of-breakup",
     "Edge of Breakup",
     "Crunch",
     "Channel A near full volume: clean when soft, breaking up when hit",
     {"Channel (A/B)=A", "A: Volume=8", "A: Treble=5.5", "A: Middle=5.5", "A: Bass=4.5", "Reverb=1", "Speaker=On",
      "Output level (dB)=-13.5"}},
    {"rhythm-crunch",
     "Rhythm Crunch",
     "Crunch",
     "Channel B at half gain with the bright pull, for chords",
     {"Channel (A/B)=B", "B: Gain=5", "B: Master Volume=5", "B: Treble=6", "B: Middle=5", "B: Bass=4.5",
      "B: Pull Bright (treble)=Pulled", "Speaker=On", "Output level (dB)=-8.5"}},
    {"cranked-power-amp",
     "Cranked Power Amp",
     "Crunch",
     "Low preamp gain, master full up: the power amp does the clipping",
     {"Channel (A/B)=B", "B: Gain=3.5", "B: Master Volume=10", "B: Treble=5", "B: Middle=6", "Speaker=On",
      "Output level (dB)=-10.5"}},
    {"singing-lead",
     "Singing Lead",
     "Lead",
     "Fat-boosted channel B with strong middle and an EQ lift for solos",
     {"Channel (A/B)=B", "B: Gain=7", "B: Master Volume=5", "B: Treble=5.5", "B: Middle=7", "B: Pull Fat (gain)=Pulled",
      "EQ: Level=2", "EQ: Frequency=6.5", "Reverb=2.5", "Speaker=On", "Output level (dB)=-11.5"}},
    {"fat-lead",
     "Fat Lead",
     "Lead",
     "Channel B with the fat boost and a heavy low end, smooth sustain",
     {"Channel (A/B)=B", "B: Gain=6", "B: Master Volume=5", "B: Treble=4.5", "B: Bass=6.5", "B: Pull Fat (gain)=Pulled",
      "Reverb=2", "Speaker=On", "Output level (dB)=-5"}},
    {"high-gain-b-speaker",
     "High Gain",
     "High Gain",
     "Channel B at high gain with the fat boost, through the 2x12",
     {"Channel (A/B)=B", "B: Gain=9", "B: Pull Fat (gain)=Pulled", "B: Master Volume=4", "B: Middle=6", "Reverb=1.5",
      "Speaker=On", "Output level (dB)=-10.5"}},
    {"scooped-high-gain",
     "Scooped High Gain",
     "High Gain",
     "Channel B at high gain with the middle cut and the EQ dipping",
     {"Channel (A/B)=B", "B: Gain=9", "B: Master Volume=4.5", "B: Middle=2", "B: Bass=6.5", "B: Treble=6.5",
      "B: Pull Fat (gain)=Pulled", "EQ: Level=-3", "EQ: Frequency=6.6", "Speaker=On", "Output level (dB)=-12.5"}},
    {"high-gain-direct",
     "High Gain Direct",
     "High Gain",
     "Channel B at high gain without the speaker model, for a cabinet of your own",
     {"Channel (A/B)=B", "B: Gain=8.5", "B: Master Volume=4", "B: Middle=6", "B: Treble=4.5",
      "B: Pull Fat (gain)=Pulled", "Output level (dB)=-3"}},
};

}  // namespace

int factoryPresetCount() { return static_cast<int>(sizeof TABLE / sizeof TABLE[0]); }

const FactoryPreset& factoryPreset(int index) { return TABLE[index]; }

const FactoryPreset* findFactoryPreset(const std::string& key) {
  for (const FactoryPreset& p : TABLE)
    if (key == p.key) return &p;
  return nullptr;
}

bool factoryPresetValues(const FactoryPreset& preset, double values[NUM_PARAMS], std::string& error) {
  resetHeldValues(values);
  for (const char* const* s = preset.settings; *s; ++s)
    if (!applyPresetSetting(*s, values, error)) return false;
  return true;
}

}  // namespace r318
