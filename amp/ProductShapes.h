#pragma once
// The fast engine's products specialised to the shapes of this circuit's banded matrices (dk/BandedShape.h).
#include "dk/Coupled.h"

#include <vector>

namespace r318 {

// For the compiler to attach wherever a product fits; a circuit of another shape keeps the general loops.
std::vector<dk::ShapedKernel> productKernels();

}  // namespace r318
