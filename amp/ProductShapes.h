#pragma once
// The fast engine's products and routes specialised to the shapes this circuit's compile gives them
// (dk/BandedShape.h).
#include "dk/Coupled.h"

namespace r318 {

// For the compiler to attach wherever a product or route fits; one of another shape keeps the general loops.
dk::ShapedKernels productKernels();

}  // namespace r318
