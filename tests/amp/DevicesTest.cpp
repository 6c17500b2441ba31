// Device laws: closed-form edge values, symmetry, continuity at every region switch, and the Jacobian
// against a central finite difference of the currents.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "amp/DeviceLaws.h"
#include "amp/Devices.h"
#include "amp/Parts.h"

using namespace r318;

namespace {

struct Eval {
  double i[2] = {0, 0};
  double jac[4] = {0, 0, 0, 0};
};

// Device records with the default parameter blocks of the component table.
struct DeviceFixture : ::testing::Test {
  Parts parts;
  double rail[1] = {parts[P_CLAMP_RAIL]};
  double input[1] = {parts[P_CLAMP_INPUT]};
  double reverb[1] = {parts[P_CLAMP_REVERB]};
  double diode[3] = {parts[P_DIODE_IS], parts[P_DIODE_NVT], 0};  // the clipper's: nothing to neglect
  double protection[3] = {parts[P_DIODE_IS], parts[P_DIODE_NVT], PROTECTION_NEGLIGIBLE};
  double jfet[3] = {parts[P_JFET_IDSS], parts[P_JFET_VTO], parts[P_JFET_LAMBDA]};

  dk::Dev dev(std::int32_t kind) const {
    dk::Dev d;
    d.kind = kind;
    d.nPorts = kind == KIND_JFET ? 2 : 1;
    d.params = kind == KIND_CLAMP_RAIL     ? rail
               : kind == KIND_CLAMP_INPUT  ? input
               : kind == KIND_CLAMP_REVERB ? reverb
               : kind == KIND_DIODE_PAIR   ? diode
                                           : jfet;
    return d;
  }
  static Eval at(dk::Dev const& d, double v0, double v1 = 0) {
    Eval e;
    double v[2] = {v0, v1};
    devFn(d, v, e.i, e.jac);
    return e;
  }
};

}  // namespace

TEST_F(DeviceFixture, ClampIsSilentInsideTheRailsAndStiffBeyond) {
  Eval zero = at(dev(KIND_CLAMP_RAIL), 0.0);
  EXPECT_EQ(zero.i[0], 0.0);
  EXPECT_EQ(zero.jac[0], 0.0);

  for (auto kind : {KIND_CLAMP_RAIL, KIND_CLAMP_INPUT, KIND_CLAMP_REVERB}) {
    double vk = dev(kind).params[0];
    Eval up = at(dev(kind), vk), down = at(dev(kind), -vk);
    EXPECT_NEAR(up.i[0], 20 * std::log(2.0), 1e-12) << kind;
    EXPECT_DOUBLE_EQ(up.jac[0], 5000) << kind;
    EXPECT_DOUBLE_EQ(down.i[0], -up.i[0]) << kind;
    EXPECT_DOUBLE_EQ(down.jac[0], up.jac[0]) << kind;
    // 0.1 V past the rail behaves as 0.1 milliohm: about 1000 A.
    EXPECT_NEAR(at(dev(kind), vk + 0.1).i[0], 1000, 1);
  }
  EXPECT_EQ(dev(KIND_CLAMP_INPUT).params[0], 11.0);
  EXPECT_EQ(dev(KIND_CLAMP_REVERB).params[0], 17.0);
}

// devQuiet may only claim exact silence: inside its interval the law gives current and Jacobian of exactly 0;
// the interval reaches to 80 mV below each rail, and the clipper's diodes and the JFET have none.
TEST_F(DeviceFixture, QuietOnlyWhereTheLawIsExactlySilent) {
  auto devQuiet = [](dk::Dev const& d, double const* v) {
    double low = 0, high = 0;
    return r318::devQuiet(d, low, high) && v[0] > low && v[0] < high;
  };
  for (auto kind : {KIND_CLAMP_RAIL, KIND_CLAMP_INPUT, KIND_CLAMP_REVERB}) {
    double const vk = dev(kind).params[0];
    int quiet = 0;
    for (double v = -vk - 0.2; v <= vk + 0.2; v += 0.0007) {
      double const vv[1] = {v};
      if (!devQuiet(dev(kind), vv)) continue;
      ++quiet;
      Eval e = at(dev(kind), v);
      ASSERT_EQ(e.i[0], 0.0) << kind << " at " << v;
      ASSERT_EQ(e.jac[0], 0.0) << kind << " at " << v;
    }
    EXPECT_GT(quiet, 0) << kind;
    for (double v : {vk - 0.079, -vk + 0.079, std::nan("")}) {
      double const vv[1] = {v};
      EXPECT_FALSE(devQuiet(dev(kind), vv)) << kind << " at " << v;
    }
    double const inside[1] = {vk - 0.081};
    EXPECT_TRUE(devQuiet(dev(kind), inside)) << kind;
  }
  double const zero[2] = {0, 0};
  EXPECT_FALSE(devQuiet(dev(KIND_DIODE_PAIR), zero));
  EXPECT_FALSE(devQuiet(dev(KIND_JFET), zero));
}

// The protection diodes' interval is where their current stays within the negligible one, and no further: it
// ends where the law reaches it, a few hundred microvolts out.
TEST_F(DeviceFixture, ProtectionDiodesAreQuietWhileTheirCurrentIsNegligible) {
  dk::Dev d = dev(KIND_DIODE_PAIR);
  d.params = protection;
  double low = 0, high = 0;
  ASSERT_TRUE(r318::devQuiet(d, low, high));
  EXPECT_EQ(low, -high);
  EXPECT_GT(high, 1e-4);
  EXPECT_LT(high, 1e-3);
  for (double v : {-high, -0.5 * high, 0.0, 0.999 * high, high}) {
    Eval const e = at(d, v);
    EXPECT_LE(std::fabs(e.i[0]), PROTECTION_NEGLIGIBLE * (1 + 1e-12)) << v;
  }
  EXPECT_NEAR(at(d, high).i[0], PROTECTION_NEGLIGIBLE, 1e-9 * PROTECTION_NEGLIGIBLE);
  EXPECT_GT(std::fabs(at(d, -1.01 * high).i[0]), PROTECTION_NEGLIGIBLE);
}

TEST_F(DeviceFixture, AnyUnlistedKindIsAJfet) {
  dk::Dev odd = dev(KIND_JFET);
  odd.kind = 7;
  Eval a = at(odd, -0.5, 5), b = at(dev(KIND_JFET), -0.5, 5);
  EXPECT_EQ(a.i[1], b.i[1]);
  EXPECT_GT(a.i[1], 0);
}

TEST_F(DeviceFixture, DiodePairIsOddWithAnEvenSlope) {
  for (double v : {1e-6, 0.1, 0.3, 0.6, 0.675, 0.7, 1.0, 3.0, 50.0}) {
    Eval p = at(dev(KIND_DIODE_PAIR), v), n = at(dev(KIND_DIODE_PAIR), -v);
    EXPECT_EQ(n.i[0], -p.i[0]) << v;
    EXPECT_EQ(n.jac[0], p.jac[0]) << v;
  }
  EXPECT_EQ(at(dev(KIND_DIODE_PAIR), 0.0).i[0], 0.0);
  // Small-signal conductance at 0: 2 · Is / nVt.
  EXPECT_DOUBLE_EQ(at(dev(KIND_DIODE_PAIR), 0.0).jac[0], 2 * 2.5e-9 / 0.045);
}

// The fast engine's diode pair takes e^(-x) as 1 / e^x: within a few ulps of the law's own, across the
// exponential part and both linear continuations; the other kinds run the same law.
TEST_F(DeviceFixture, FastLawsStayWithinUlpsOfTheReferenceLaws) {
  double const nvt = diode[1];
  for (double v = -1.2; v <= 1.2; v += 0.00731) {
    Eval r, f;
    double const vv[2] = {v, 2.0};
    devFn(dev(KIND_DIODE_PAIR), vv, r.i, r.jac);
    devFnFast(dev(KIND_DIODE_PAIR), vv, f.i, f.jac);
    EXPECT_NEAR(f.i[0], r.i[0], 1e-15 * r.jac[0] * nvt) << v;  // the scale of e^x + e^-x, not their difference
    EXPECT_NEAR(f.jac[0], r.jac[0], 1e-15 * r.jac[0]) << v;
    for (auto kind : {KIND_CLAMP_RAIL, KIND_JFET}) {
      double const w[2] = {10 * v, 5 + 5 * v};
      devFn(dev(kind), w, r.i, r.jac);
      devFnFast(dev(kind), w, f.i, f.jac);
      EXPECT_EQ(std::vector<double>(f.i, f.i + 2), std::vector<double>(r.i, r.i + 2)) << kind << " at " << v;
    }
  }
}

TEST_F(DeviceFixture, JfetEdgeCases) {
  dk::Dev j = dev(KIND_JFET);
  double const beta = 0.004 / 4;

  Eval off = at(j, -2.0, 5);  // vgs at pinch-off
  EXPECT_EQ(off.i[1], 0);
  EXPECT_EQ(off.jac[2], 0);
  EXPECT_EQ(off.jac[3], 0);
  EXPECT_EQ(at(j, -3.0, 5).i[1], 0);

  Eval zeroGate = at(j, 0.0, 1.0);
  EXPECT_EQ(zeroGate.i[0], 0.0);
  EXPECT_EQ(zeroGate.jac[1], 0.0);

  Eval flat = at(j, -1.0, 0.0);  // triode at vds = 0: no current, gds = 2 · beta · vgst
  EXPECT_EQ(flat.i[1], 0.0);
  EXPECT_DOUBLE_EQ(flat.jac[3], 2 * beta * 1.0);

  // Slightly negative vds: the exchanged device, mirrored current, jac[3] = gm + gds of that device.
  double const dv = -1e-3;
  Eval neg = at(j, -1.0, dv);
  double vgst = -1.0 - dv + 2.0, vd = -dv, m = 1 + 0.02 * vd;
  double id = beta * (2 * vgst * vd - vd * vd) * m;
  double gm = 2 * beta * vd * m;
  double gds = beta * (2 * vgst - 2 * vd) * m + 0.02 * beta * (2 * vgst * vd - vd * vd);
  EXPECT_DOUBLE_EQ(neg.i[1], -id);
  EXPECT_DOUBLE_EQ(neg.jac[2], -gm);
  EXPECT_DOUBLE_EQ(neg.jac[3], gm + gds);

  // vgst = vds exactly: saturation formulas, the same current as triode.
  Eval edge = at(j, -1.0, 1.0);
  EXPECT_DOUBLE_EQ(edge.i[1], beta * 1.0 * (1 + 0.02));
  EXPECT_DOUBLE_EQ(edge.jac[3], 0.02 * beta);
}

// Each law on both sides of each switch point agrees in value and slope.
TEST_F(DeviceFixture, ContinuousAtEveryRegionSwitch) {
  struct Case {
    char const* name;
    std::int32_t kind;
    double v0, v1;  // switch point
    int dir;        // 0: sweep v0, 1: sweep v1
    int out;        // current index
  };
  double const vk = 13.5;
  Case const cases[] = {
      {"clamp knee +35", KIND_CLAMP_RAIL, vk + 35 * 0.002, 0, 0, 0},
      {"clamp knee -40", KIND_CLAMP_RAIL, vk - 40 * 0.002, 0, 0, 0},
      {"clamp knee neg +35", KIND_CLAMP_RAIL, -vk - 35 * 0.002, 0, 0, 0},
      {"diode linear +15", KIND_DIODE_PAIR, 15 * 0.045, 0, 0, 0},
      {"diode linear -15", KIND_DIODE_PAIR, -15 * 0.045, 0, 0, 0},
      {"gate linear 22", KIND_JFET, 22 * 0.03, 1.0, 0, 0},
      {"pinch-off", KIND_JFET, -2.0, 3.0, 0, 1},
      {"triode/saturation", KIND_JFET, -1.0, 1.0, 1, 1},
      {"drain/source exchange", KIND_JFET, -1.0, 0.0, 1, 1},
  };
  for (Case const& c : cases) {
    double const h = 1e-9 * std::max(1.0, std::fabs(c.dir == 0 ? c.v0 : c.v1));
    Eval lo = c.dir == 0 ? at(dev(c.kind), c.v0 - h, c.v1) : at(dev(c.kind), c.v0, c.v1 - h);
    Eval hi = c.dir == 0 ? at(dev(c.kind), c.v0 + h, c.v1) : at(dev(c.kind), c.v0, c.v1 + h);
    int const n = c.kind == KIND_JFET ? 2 : 1;
    int const jj = c.out * n + c.dir;
    double const scaleI = std::max(1e-12, std::fabs(lo.i[c.out]));
    double const scaleG = std::fabs(lo.jac[jj]);
    EXPECT_LT(std::fabs(hi.i[c.out] - lo.i[c.out]), 1e-6 * scaleI + 4 * h * scaleG + 1e-15) << c.name;
    EXPECT_LT(std::fabs(hi.jac[jj] - lo.jac[jj]), 1e-5 * scaleG + 1e-9) << c.name;
  }
}

// The soft-plus switches sit where the neighbouring formulas agree to double precision.
TEST(SoftPlus, NeighbouringBranchesAgree) {
  double s, g;
  softPlus(35.0, s, g);
  EXPECT_DOUBLE_EQ(s, 35.0);
  EXPECT_NEAR(g, 1.0, 1e-15);
  softPlus(-40.0, s, g);
  EXPECT_LT(s, 1e-17);
  EXPECT_LT(g, 1e-17);
}

TEST_F(DeviceFixture, JacobianMatchesCentralDifference) {
  std::mt19937_64 rng(318);
  std::uniform_real_distribution<double> clampV(-16, 16), diodeV(-1.2, 1.2), gs(-3, 1), ds(-4, 15);
  auto check = [&](dk::Dev const& d, double v0, double v1) {
    Eval e = at(d, v0, v1);
    for (int c = 0; c < d.nPorts; ++c) {
      double const h = 1e-7;
      Eval p = c == 0 ? at(d, v0 + h, v1) : at(d, v0, v1 + h);
      Eval m = c == 0 ? at(d, v0 - h, v1) : at(d, v0, v1 - h);
      for (int r = 0; r < d.nPorts; ++r) {
        double fd = (p.i[r] - m.i[r]) / (2 * h);
        double an = e.jac[r * d.nPorts + c];
        EXPECT_NEAR(an, fd, 1e-5 * std::fabs(an) + 1e-9 + 1e-15 * std::fabs(e.i[r]) / h)
            << "kind " << d.kind << " v " << v0 << ", " << v1 << " row " << r << " col " << c;
      }
    }
  };
  for (int k = 0; k < 400; ++k) {
    check(dev(KIND_CLAMP_RAIL), clampV(rng), 0);
    check(dev(KIND_CLAMP_INPUT), clampV(rng) * 0.8, 0);
    check(dev(KIND_CLAMP_REVERB), clampV(rng) * 1.2, 0);
    check(dev(KIND_DIODE_PAIR), diodeV(rng), 0);
    check(dev(KIND_JFET), gs(rng), ds(rng));
  }
}

// The averaged clipper's companion: the same current and slope as the law, and an antiderivative whose central
// difference is the current, inside the exponential part, across both switches at ±15 nVt and beyond them.
TEST_F(DeviceFixture, DiodePairAntiderivativeIntegratesItsLaw) {
  dk::Dev const d = dev(KIND_DIODE_PAIR);
  double i0 = 1, g0 = 0, f0 = 1;
  devAntiderivative(d, 0.0, i0, g0, f0);
  EXPECT_EQ(f0, 0.0);
  EXPECT_EQ(i0, 0.0);
  for (double v : {-1.2, -0.675, -0.4, -1e-3, 2e-4, 0.3, 0.6, 0.674, 0.676, 0.9, 1.5}) {
    double i = 0, g = 0, f = 0;
    devAntiderivative(d, v, i, g, f);
    Eval const e = at(d, v);
    EXPECT_NEAR(i, e.i[0], 1e-12 * std::fabs(e.i[0])) << v;
    EXPECT_NEAR(g, e.jac[0], 1e-12 * e.jac[0]) << v;
    double const h = 1e-6;
    double ip, gp, fp, im, gm, fm;
    devAntiderivative(d, v + h, ip, gp, fp);
    devAntiderivative(d, v - h, im, gm, fm);
    EXPECT_NEAR((fp - fm) / (2 * h), i, 1e-6 * std::fabs(i) + 1e-15) << v;
    EXPECT_GE(f, 0.0) << v;
  }
}
