#include "dk/ScaledAdd.h"

#include "dk/Lanes.h"

namespace dk {

DK_CLONES void addScaled(double const* row, double c, double* acc, int n) noexcept {
  for (int k = 0; k < n; ++k) acc[k] += row[k] * c;
}

}  // namespace dk
