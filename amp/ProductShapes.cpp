#include "amp/ProductShapes.h"

#include "dk/BandedShape.h"

namespace r318 {
namespace {

#include "amp/ProductShapes.inc"

}  // namespace

dk::ShapedKernels productKernels() {
  using namespace dk::shape;
  return {{shapedProduct<PreShape>(), shapedProduct<DQShape>(), shapedProduct<QShape>(), shapedProduct<PostShape>()},
          {shapedRoute(PrePMoves{}), shapedRoute(PreWMoves{}), shapedRoute(PostXMoves{}), shapedRoute(PostYMoves{})}};
}

}  // namespace r318
