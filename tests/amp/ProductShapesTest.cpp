// The fast engine's products and routes unrolled for the amplifier's circuit: every one must still fit its
// unrolled kernel (a changed circuit needs amp/ProductShapes.inc written again), and the products must give the
// general loops' bits.
#include "amp/Core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr char const* REGENERATE =
    "the circuit's product shapes changed: write amp/ProductShapes.inc again with "
    "r318productshapes";

TEST(ProductShapes, EveryProductOfTheCircuitRunsUnrolledAtEveryRateAndChannel) {
  for (int os : {1, 2, 4})
    for (bool channelB : {false, true}) {
      r318::Setting setting;
      setting.channelB = channelB;
      r318::Core core;
      core.init(48000.0 * os, r318::Parts{}, setting, dk::Engine::fast);
      dk::Coupled const& c = core.runner.sys.coupled;
      ASSERT_FALSE(c.empty());
      for (dk::Banded const* m : {&c.pre, &c.DQ, &c.Q, &c.post})
        EXPECT_NE(m->kernel, nullptr) << REGENERATE << " (" << os << "x, channel " << (channelB ? "B" : "A") << ")";
      for (dk::Route const* r : {&c.preP, &c.preW, &c.postX, &c.postY})
        EXPECT_NE(r->kernel, nullptr) << REGENERATE << " (" << os << "x, channel " << (channelB ? "B" : "A") << ")";
    }
}

TEST(ProductShapes, UnrolledProductsGiveTheGeneralLoopsBits) {
  r318::Core core;
  core.init(96000.0, r318::Parts{}, r318::Setting{}, dk::Engine::fast);
  dk::Coupled const& c = core.runner.sys.coupled;
  std::vector<double> src[dk::Banded::SOURCES];
  for (int k = 0; k < dk::Banded::SOURCES; ++k)
    for (int j = 0; j < 64; ++j) src[k].push_back(std::sin(1.3 * j + k) * std::pow(10.0, (j % 5) - 2));
  dk::Banded::Sources const s = {src[0].data(), src[1].data(), src[2].data(), src[3].data()};
  for (dk::Banded const* m : {&c.pre, &c.DQ, &c.Q, &c.post}) {
    ASSERT_NE(m->kernel, nullptr) << REGENERATE;
    dk::Banded general = *m;
    general.kernel = nullptr;
    std::vector<double> a(std::size_t(m->rows()), -1.0), b(std::size_t(m->rows()), -2.0);
    m->apply(s, a.data());
    general.apply(s, b.data());
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(double))) << m->rows() << " rows";
  }
}

}  // namespace
