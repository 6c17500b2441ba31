#include "amp/ProductShapes.h"

#include "dk/BandedShape.h"

namespace r318 {
namespace {

#include "amp/ProductShapes.inc"

}  // namespace

std::vector<dk::ShapedKernel> productKernels() {
  return {dk::shape::shapedKernel<PreShape>(), dk::shape::shapedKernel<DQShape>(),
          dk::shape::shapedKernel<QShape>(), dk::shape::shapedKernel<PostShape>()};
}

}  // namespace r318
