// Parameter ids onto the panel's controls: the defaults are the panel at rest, and each id moves its own control.
#include <gtest/gtest.h>

#include "amp/Controls.h"
#include "plugin/Plugin.h"

namespace {

using namespace r318;

TEST(ParamMapping, DefaultsAreThePanelAtRest) {
  Plugin p(nullptr);
  EXPECT_EQ(p.controls(), Controls{});
  EXPECT_EQ(p.target(), Setting{});
}

TEST(ParamMapping, EachIdMovesItsOwnControl) {
  const struct {
    int id;
    double Controls::*control;
  } table[] = {{P_A_VOLUME, &Controls::volumeA},
               {P_A_TREBLE, &Controls::trebleA},
               {P_A_MIDDLE, &Controls::middleA},
               {P_A_BASS, &Controls::bassA},
               {P_A_FAT, &Controls::fatA},
               {P_A_BRIGHT, &Controls::brightA},
               {P_CHANNEL, &Controls::channel},
               {P_B_GAIN, &Controls::gainB},
               {P_B_MASTER, &Controls::masterB},
               {P_B_TREBLE, &Controls::trebleB},
               {P_B_MIDDLE, &Controls::middleB},
               {P_B_BASS, &Controls::bassB},
               {P_B_FAT, &Controls::fatB},
               {P_B_BRIGHT, &Controls::brightB},
               {P_EQ_LEVEL, &Controls::eqLevel},
               {P_EQ_Q, &Controls::eqQ},
               {P_EQ_FREQ, &Controls::eqFreq},
               {P_INPUT_JACK, &Controls::inputJack},
               {P_POWER_AMP, &Controls::powerAmp},
               {P_INSTRUMENT_LEVEL, &Controls::instrumentLevel},
               {P_OVERSAMPLING, &Controls::oversampling},
               {P_OUTPUT_LEVEL, &Controls::outputLevel},
               {P_TAPER, &Controls::taper},
               {P_REVERB, &Controls::reverb},
               {P_TANK_NONLINEARITY, &Controls::tankNonlinearity},
               {P_INPUT_REFERENCE, &Controls::inputReference},
               {P_SPEAKER, &Controls::speaker},
               {P_RESPONSE, &Controls::response},
               {P_RESPONSE_LEVEL, &Controls::responseLevel}};
  static_assert(std::size(table) == NUM_PARAMS);
  for (const auto& row : table) {
    Plugin p(nullptr);
    const double moved = PD[row.id].min + 0.75 * (PD[row.id].max - PD[row.id].min);
    p.shared.values[row.id].store(moved);
    Controls expected;
    expected.*row.control = moved;
    EXPECT_EQ(p.controls(), expected) << PD[row.id].name;
  }
}

}  // namespace
