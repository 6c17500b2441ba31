// Banded products and routes unrolled for a shape known when the program is built: they must give the general
// loops' results (the products' bits) and be taken only by products and routes of exactly their shape.
#include "dk/BandedShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using dk::shape::Block;
using dk::shape::Run;
using dk::shape::Shape;

// Twelve rows: the first eight read five columns of source 0, two of source 1 and three of source 2; the last
// four only columns 1 and 2 of source 0, so they form a block of their own.
dk::Banded twoBlocks() {
  dk::Mat m(12, 10);
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 10; ++c)
      if (r < 8 || c == 1 || c == 2) m(r, c) = std::cos(0.7 * r + 2.1 * c) * std::pow(10.0, (r + c) % 7 - 3);
  dk::Banded b;
  b.append(m, {{{0, 5}, {0, 2}, {3, 3}, {0, 0}}});
  return b;
}

using TwoBlocks = Shape<Block<8, Run<0, 0, 5>, Run<1, 0, 2>, Run<2, 3, 3>>, Block<4, Run<0, 1, 2>>>;
using OtherRun = Shape<Block<8, Run<0, 0, 5>, Run<1, 0, 2>, Run<2, 3, 3>>, Block<4, Run<0, 1, 3>>>;
using OneBlock = Shape<Block<8, Run<0, 0, 5>, Run<1, 0, 2>, Run<2, 3, 3>>>;

TEST(BandedShape, UnrolledProductGivesTheGeneralLoopsBits) {
  dk::Banded b = twoBlocks();
  ASSERT_TRUE(matches(TwoBlocks{}, b));
  std::vector<double> src[dk::Banded::SOURCES];
  for (int k = 0; k < dk::Banded::SOURCES; ++k)
    for (int j = 0; j < 8; ++j) src[k].push_back(std::sin(1.3 * j + k) * std::pow(10.0, (j % 5) - 2));
  dk::Banded::Sources const s = {src[0].data(), src[1].data(), src[2].data(), src[3].data()};
  std::vector<double> general(std::size_t(b.rows())), unrolled(std::size_t(b.rows()), -1.0);
  b.apply(s, general.data());
  b.kernel = dk::shape::kernelFor<TwoBlocks>();
  b.apply(s, unrolled.data());
  EXPECT_EQ(0, std::memcmp(general.data(), unrolled.data(), general.size() * sizeof(double)));
}

TEST(BandedShape, OnlyAProductOfExactlyItsShapeTakesTheKernel) {
  dk::Banded const b = twoBlocks();
  EXPECT_FALSE(matches(OtherRun{}, b));
  EXPECT_FALSE(matches(OneBlock{}, b));

  dk::Coupled c;
  c.pre = b;
  c.post = b;
  c.post.blocks.pop_back();  // now one block: OneBlock's shape
  c.attach({{dk::shape::shapedProduct<OtherRun>(), dk::shape::shapedProduct<TwoBlocks>(),
             dk::shape::shapedProduct<OneBlock>()},
            {}});
  EXPECT_EQ(c.pre.kernel, dk::shape::kernelFor<TwoBlocks>());
  EXPECT_EQ(c.post.kernel, dk::shape::kernelFor<OneBlock>());
  EXPECT_EQ(c.Q.kernel, nullptr);  // empty: nothing fits
  c.attach({});
  EXPECT_EQ(c.pre.kernel, nullptr);
}

using dk::shape::Copy;
using dk::shape::Moves;

// Rows 0-1 to 5-6, row 2 to 0, rows 4-6 to 1-3: three runs.
dk::Route threeRuns() {
  dk::Route r;
  for (auto [f, t] : {std::pair{0, 5}, {1, 6}, {2, 0}, {4, 1}, {5, 2}, {6, 3}}) r.add(f, t);
  return r;
}

TEST(RouteShape, OnlyARouteOfExactlyItsRunsTakesTheCopiesAndTheyMoveWhatTheLoopMoves) {
  using Three = Moves<Copy<0, 5, 2>, Copy<2, 0, 1>, Copy<4, 1, 3>>;
  dk::Route r = threeRuns();
  EXPECT_TRUE(matches(Three{}, r));
  EXPECT_FALSE((matches(Moves<Copy<0, 5, 2>, Copy<2, 0, 1>, Copy<4, 1, 2>>{}, r)));  // one copy short
  EXPECT_FALSE((matches(Moves<Copy<0, 5, 2>, Copy<2, 0, 1>, Copy<4, 1, 4>>{}, r)));  // one copy over
  EXPECT_FALSE((matches(Moves<Copy<0, 5, 2>, Copy<2, 0, 1>, Copy<4, 2, 3>>{}, r)));  // to elsewhere

  double const src[7] = {10, 11, 12, 13, 14, 15, 16};
  double loop[7] = {}, copies[7] = {};
  r.run(src, loop);
  dk::Coupled c;
  c.postX = r;
  c.attach({{}, {dk::shape::shapedRoute(Three{})}});
  ASSERT_NE(c.postX.kernel, nullptr);
  EXPECT_EQ(c.preP.kernel, nullptr);  // an empty route: no copies of Three's
  c.postX.run(src, copies);
  EXPECT_EQ(0, std::memcmp(loop, copies, sizeof loop));
}

}  // namespace
