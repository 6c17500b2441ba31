#pragma once
// The fast engine's products and routes specialised to the shapes of this circuit's (dk/BandedShape.h).
#include "dk/Coupled.h"

namespace r318 {

// For the compiler to attach wherever a product fits; a circuit of another shape keeps the general loops.
dk::ShapedKernels productKernels();

}  // namespace r318
