// The parameter values as the panel's controls: each parameter id names one control. What the controls do to
// the amplifier is amp/Controls's.
#include <iterator>

#include "amp/Controls.h"
#include "plugin/Plugin.h"

namespace r318 {
namespace {

// The control of each parameter id, in id order.
constexpr double Controls::*CONTROL_OF[] = {&Controls::volumeA,
                                            &Controls::trebleA,
                                            &Controls::middleA,
                                            &Controls::bassA,
                                            &Controls::fatA,
                                            &Controls::brightA,
                                            &Controls::channel,
                                            &Controls::gainB,
                                            &Controls::masterB,
                                            &Controls::trebleB,
                                            &Controls::middleB,
                                            &Controls::bassB,
                                            &Controls::fatB,
                                            &Controls::brightB,
                                            &Controls::eqLevel,
                                            &Controls::eqQ,
                                            &Controls::eqFreq,
                                            &Controls::inputJack,
                                            &Controls::powerAmp,
                                            &Controls::instrumentLevel,
                                            &Controls::oversampling,
                                            &Controls::outputLevel,
                                            &Controls::taper,
                                            &Controls::reverb,
                                            &Controls::tankNonlinearity,
                                            &Controls::inputReference,
                                            &Controls::speaker,
                                            &Controls::response,
                                            &Controls::responseLevel};
static_assert(std::size(CONTROL_OF) == NUM_PARAMS);

}  // namespace

Controls Plugin::controls() const {
  Controls c;
  for (int id = 0; id < NUM_PARAMS; ++id) c.*CONTROL_OF[id] = value(id);
  return c;
}

Setting Plugin::target() const { return settingOf(controls()); }

}  // namespace r318
