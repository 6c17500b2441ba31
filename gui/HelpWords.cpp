#include "gui/HelpWords.h"

#include "gui/Layout.h"

namespace r318gui {

namespace {

constexpr const char* KNOB_WORDS[N_KNOBS] = {
    "how loud channel A plays, and how hard it drives",
    "channel A's highs",
    "channel A's mids",
    "channel A's lows",
    "how much channel B distorts",
    "how loud channel B plays, after the distortion",
    "channel B's highs",
    "channel B's mids",
    "channel B's lows",
    "the EQ's boost or cut, on both channels",
    "how wide a band the EQ boosts or cuts",
    "where the EQ boosts or cuts",
    "how much spring reverb",
};

constexpr const char* SWITCH_WORDS[N_SWITCHES] = {
    "ON: as a miked 2x12 cabinet sounds; OFF: the amp alone, for your own cabinet or impulse response",
    "higher: cleaner distortion and a full top end, for more CPU (2x twice 1x, 4x four times)",
    "CLIP: the 100 W power amp distorts when pushed hard; LINEAR: it never does",
    "how the volume, tone and Q knobs spread their effect over the turn",
};

constexpr const char* METER_WORDS[N_METERS] = {
    "how hard your guitar drives the input; 100 % is where it starts to clip",
    "how hard channel A is driven; past 100 % it breaks up",
    "how hard channel B's clipping diodes work; past 100 % they clip",
    "how hard channel B's FET stage is driven; past 100 % it breaks up",
    "how hard the EQ is driven; past 100 % it clips",
    "what the power amp delivers; it clips above 100 W when set to CLIP",
};

}  // namespace

const char* playerWords(int id) {
  if (id >= 0 && id < N_KNOBS) return KNOB_WORDS[id];
  if (id >= ID_PULL && id < ID_PULL + N_KNOBS) {
    const int pull = KPULL[id - ID_PULL];
    if (pull < 0) return nullptr;
    if (pull == 4 || pull == 12) return "pulled: a thicker, fuller voicing";
    return pull == 5 ? "pulled: extra sparkle, strongest with VOLUME low"
                     : "pulled: extra sparkle, strongest with GAIN low";
  }
  if (id >= ID_SWITCH && id < ID_SWITCH + N_SWITCHES) return SWITCH_WORDS[id - ID_SWITCH];
  if (id >= ID_METER && id < ID_METER + N_METERS) return METER_WORDS[id - ID_METER];
  switch (id) {
    case ID_CHANNEL:
      return "A plays clean, B distorts";
    case ID_JACK_HIGH:
      return "for most guitars";
    case ID_JACK_LOW:
      return "for very hot pickups or line-level sources: 12 dB quieter";
    case ID_POWER:
      return "the amp is on while the plug-in runs; your host's bypass switches it off";
    case ID_INPUT:
      return "how hot your guitar is: higher drives the amp harder";
    case ID_OUTPUT:
      return "the plug-in's output level, after the amp; it changes no tone";
    case ID_TANK:
      return "0: the springs as a clean echo; higher: their drip and splash when hit hard";
    case ID_OUTPUT_METER:
      return "the level leaving the plug-in; the light stays on a moment after it went over full scale";
    case ID_REFERENCE:
      return "INPUT counts from your loudest peak so far; click to forget it";
    case ID_PRESET_PREV:
      return "loads the preset before this one: the factory presets, then yours";
    case ID_PRESET_NAME:
      return "click for the list of presets; \"changed\" shows once you moved a control since it loaded";
    case ID_PRESET_NEXT:
      return "loads the next preset: the factory presets, then yours";
    case ID_PRESET_SAVE:
      return "keeps the sound as a new preset of yours, \"My preset\" and a number";
    default:
      return nullptr;
  }
}

}  // namespace r318gui
