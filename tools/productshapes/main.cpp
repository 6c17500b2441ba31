// Prints amp/ProductShapes.inc: the block widths and runs of the four banded products of the amplifier's circuit
// as the fast engine compiles it, and the runs of the routes that carry their rows out, as types for
// dk/BandedShape.h. Their shape follows from the circuit's
// topology alone (every setting and rate gives the same), so one compile at the default setting serves.
#include "amp/Core.h"

#include <cstdint>
#include <cstdio>

namespace {

void printShape(char const* name, dk::Banded const& m) {
  std::printf("using %s = dk::shape::Shape<", name);
  std::size_t run = 0;
  for (std::size_t b = 0; b < m.blocks.size(); ++b) {
    dk::Banded::Block const& k = m.blocks[b];
    std::printf("%s\n    dk::shape::Block<%d", b == 0 ? "" : ",", k.width);
    for (int r = 0; r < k.runs; ++r, ++run) {
      dk::Banded::Run const& u = m.runs[run];
      std::printf(", dk::shape::Run<%d, %d, %d>", u.source, u.first, u.count);
    }
    std::printf(">");
  }
  std::printf(">;\n");
}

void printMoves(char const* name, dk::Route const& r) {
  std::printf("using %s = dk::shape::Moves<", name);
  for (std::size_t k = 0; k < r.from.size();) {
    std::size_t n = 1;
    while (k + n < r.from.size() && r.from[k + n] == r.from[k] + std::int32_t(n) &&
           r.to[k + n] == r.to[k] + std::int32_t(n))
      ++n;
    std::printf("%s\n    dk::shape::Copy<%d, %d, %d>", k == 0 ? "" : ",", r.from[k], r.to[k], int(n));
    k += n;
  }
  std::printf(">;\n");
}

}  // namespace

int main() {
  r318::Core core;
  core.init(96000.0, r318::Parts{}, r318::Setting{}, dk::Engine::fast);
  dk::Coupled const& c = core.runner.sys.coupled;
  if (c.empty()) {
    std::fprintf(stderr, "r318productshapes: the circuit did not compile in parts\n");
    return 1;
  }
  std::printf(
      "// Written by tools/productshapes from the amplifier's circuit: the shapes of its banded products and "
      "routes.\n");
  printShape("PreShape", c.pre);
  printShape("DQShape", c.DQ);
  printShape("QShape", c.Q);
  printShape("PostShape", c.post);
  printMoves("PrePMoves", c.preP);
  printMoves("PreWMoves", c.preW);
  printMoves("PostXMoves", c.postX);
  printMoves("PostYMoves", c.postY);
  return 0;
}
