#include "dk/Net.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(Net, NumbersNodesByFirstMentionAcrossOperations) {
  dk::Net net;
  EXPECT_EQ(net.n("0"), 0);
  EXPECT_EQ(net.count, 0);
  EXPECT_TRUE(net.names.empty());
  EXPECT_EQ(net.n("a"), 1);
  EXPECT_EQ(net.n("b"), 2);
  EXPECT_EQ(net.n("a"), 1);
  EXPECT_EQ(net.count, 2);
  // Longer names starting with 0 and case variants are ordinary nodes.
  EXPECT_EQ(net.n("00"), 3);
  EXPECT_EQ(net.n("A"), 4);

  dk::Net m;
  m.r("p", "q", 1000);
  m.c("q", "s", 1e-9);
  EXPECT_EQ(m.names.at("p"), 1);
  EXPECT_EQ(m.names.at("q"), 2);
  EXPECT_EQ(m.names.at("s"), 3);
  EXPECT_EQ(m.caps[0].a, 2);
  EXPECT_EQ(m.caps[0].b, 3);
}

TEST(Net, ResistorFloorAndCapacitorUnchanged) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double in, stored;
  } const cases[] = {{0, 0.001}, {-5, 0.001}, {1e-4, 0.001}, {0.001, 0.001}, {47e3, 47e3}};
  for (Case const& c : cases) {
    dk::Net net;
    net.r("x", "0", c.in);
    EXPECT_EQ(net.res[0].v, c.stored) << c.in;
  }
  dk::Net net;
  net.r("x", "0", nan);
  EXPECT_TRUE(std::isnan(net.res[0].v));
  net.c("x", "0", 0);
  EXPECT_EQ(net.caps[0].v, 0.0);
  net.c("0", "0", 1e-6);  // stored, contributes nothing when compiled
  EXPECT_EQ(net.caps.size(), 2u);
}

TEST(Net, PortsOutputsAndCoupledGroups) {
  dk::Net net;
  EXPECT_EQ(net.port("a", "0"), 0);
  EXPECT_EQ(net.port("b", "a"), 1);
  net.out("b", "0");
  dk::Mat L(2, 2);
  L.data = {1, 0.5, 0.5, 2};
  net.coupled({{"p1", "p2"}, {"s1", "0"}}, L);
  ASSERT_EQ(net.cpls.size(), 1u);
  EXPECT_EQ(net.cpls[0].windings[0], std::make_pair(3, 4));
  EXPECT_EQ(net.cpls[0].windings[1], std::make_pair(5, 0));
  EXPECT_EQ(net.cpls[0].L.data, L.data);
  EXPECT_EQ(net.ports[1].a, 2);
  EXPECT_EQ(net.ports[1].b, 1);

  dk::Net copy = net;  // deep copy: changing it leaves the original alone
  copy.n("new");
  copy.cpls[0].L.data[0] = 9;
  EXPECT_EQ(net.count, 5);
  EXPECT_EQ(net.cpls[0].L.data[0], 1.0);
}

}  // namespace
