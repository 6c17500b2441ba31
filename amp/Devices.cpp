#include "amp/Devices.h"

#include "amp/DeviceLaws.h"

namespace r318 {

namespace {

template <bool oneExp>
void evaluate(dk::Dev const& dev, double const* v, double* i, double* jac) noexcept {
  switch (dev.kind) {
    case KIND_CLAMP_RAIL:
    case KIND_CLAMP_INPUT:
    case KIND_CLAMP_REVERB:
      clampLaw(dev.params[0], v[0], i[0], jac[0]);
      return;
    case KIND_DIODE_PAIR:
      diodePairLaw<oneExp>(dev.params[0], dev.params[1], v[0], i[0], jac[0]);
      return;
    default:
      jfetLaw(dev.params, v[0], v[1], i, jac);
      return;
  }
}

}  // namespace

void devFn(dk::Dev const& dev, double const* v, double* i, double* jac) noexcept { evaluate<false>(dev, v, i, jac); }

void devFnFast(dk::Dev const& dev, double const* v, double* i, double* jac) noexcept { evaluate<true>(dev, v, i, jac); }

void devAntiderivative(dk::Dev const& dev, double v, double& i, double& g, double& F) noexcept {
  diodePairAntiderivative(dev.params[0], dev.params[1], v, i, g, F);
}

bool devQuiet(dk::Dev const& dev, double& low, double& high) noexcept {
  switch (dev.kind) {
    case KIND_CLAMP_RAIL:
    case KIND_CLAMP_INPUT:
    case KIND_CLAMP_REVERB:
      high = clampQuietBound(dev.params[0]);
      low = -high;
      return high > 0;
    case KIND_DIODE_PAIR:
      // Its current never vanishes; the fast engine may treat it as quiet where it is negligible.
      high = diodePairNegligibleBelow(dev.params[0], dev.params[1], dev.params[2]);
      low = -high;
      return high > 0;
    default:
      return false;
  }
}

}  // namespace r318
