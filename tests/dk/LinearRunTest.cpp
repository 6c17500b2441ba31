// Linear circuits run sample by sample against their exact trapezoidal recursions and analog responses.
#include "dk/AcResponse.h"
#include "dk/Compiler.h"
#include "dk/Runner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

constexpr double FS = 48000.0;
constexpr double PI = 3.141592653589793;

dk::Runner install(dk::Net const& net, double rate = FS) {
  dk::Compiler comp;
  dk::Runner r;
  r.set(comp.compile(net, rate));
  return r;
}

// Runs input column 0 through the runner (other inputs 0), output 0 collected.
std::vector<double> run(dk::Runner& r, std::vector<double> const& u) {
  std::vector<double> in(std::size_t(std::max(r.sys.nu, 1)), 0.0), out(std::size_t(r.sys.ny));
  std::vector<double> y;
  for (double s : u) {
    in[0] = s;
    r.step(in.data(), out.data());
    y.push_back(out[0]);
  }
  return y;
}

std::vector<double> sine(double f, int n, double amp = 1.0) {
  std::vector<double> u(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) u[std::size_t(k)] = amp * std::sin(2 * PI * f * k / FS);
  return u;
}

// Complex amplitude of y at f over the last `periods` whole periods.
std::complex<double> phasor(std::vector<double> const& y, double f, int samples) {
  std::complex<double> acc = 0;
  int const start = int(y.size()) - samples;
  for (int k = start; k < int(y.size()); ++k) acc += y[std::size_t(k)] * std::polar(1.0, -2 * PI * f * k / FS);
  return acc * (2.0 / samples);
}

// First-order section y = (b0 x + b1 x1 - a1 y1), the bilinear image of an analog first-order response.
std::vector<double> recursion(std::vector<double> const& x, double b0, double b1, double a1) {
  std::vector<double> y;
  double x1 = 0, y1 = 0;
  for (double s : x) {
    double const o = b0 * s + b1 * x1 - a1 * y1;
    y.push_back(o);
    x1 = s;
    y1 = o;
  }
  return y;
}

TEST(LinearRun, DividerGivesItsRatioWithoutIterations) {
  dk::Net net;
  net.srcs.push_back({net.n("a"), 1000.0, 0});
  net.r("a", "0", 3000.0);
  net.out("a", "0");
  dk::Runner r = install(net);
  auto const y = run(r, {1.0, -2.0, 0.5});
  EXPECT_NEAR(y[0], 0.75, 1e-15);
  EXPECT_NEAR(y[1], -1.5, 1e-15);
  EXPECT_EQ(r.stats.lastIterations, 0);
  EXPECT_EQ(r.stats.failures, 0);
}

TEST(LinearRun, RcLowPassMatchesTrapezoidalRecursionAndAnalogGain) {
  double const R = 1e3, C = 100e-9;  // corner 1.59 kHz
  dk::Net net;
  net.srcs.push_back({net.n("a"), R, 0});
  net.c("a", "0", C);
  net.out("a", "0");
  double const K = 2 * FS * R * C;
  for (auto const& u : {std::vector<double>(200, 1.0), sine(3000.0, 400)}) {
    dk::Runner r = install(net);
    auto const y = run(r, u);
    auto const ref = recursion(u, 1 / (1 + K), 1 / (1 + K), (1 - K) / (1 + K));
    for (std::size_t k = 0; k < y.size(); ++k) ASSERT_NEAR(y[k], ref[k], 1e-12) << k;
  }
  // At 100 Hz the bilinear warp is negligible: the steady-state gain is the analog one.
  dk::Runner r = install(net);
  double const f = 100.0;
  auto const y = run(r, sine(f, 48000));
  double const analog = 1 / std::sqrt(1 + std::pow(2 * PI * f * R * C, 2));
  EXPECT_NEAR(std::abs(phasor(y, f, 4800)), analog, 1e-5);
}

TEST(LinearRun, RlThroughOneWindingGroup) {
  double const R = 1e3, L = 0.1;
  dk::Net net;
  net.srcs.push_back({net.n("a"), R, 0});
  dk::Mat Lm(1, 1);
  Lm.data = {L};
  net.coupled({{"a", "0"}}, Lm);
  net.out("a", "0");
  dk::Runner r = install(net);
  auto const u = sine(2000.0, 300);
  auto const y = run(r, u);
  double const K = 2 * FS * L / R;  // H(s) = sL / (R + sL)
  auto const ref = recursion(u, K / (1 + K), -K / (1 + K), (1 - K) / (1 + K));
  for (std::size_t k = 0; k < y.size(); ++k) ASSERT_NEAR(y[k], ref[k], 1e-12) << k;
}

TEST(LinearRun, TransformerGivesItsCoupledRatio) {
  double const L1 = 1.0, L2 = 4.0, k = 0.99, RL = 1e6;
  double const M = k * std::sqrt(L1 * L2);
  dk::Net net;
  net.srcs.push_back({net.n("p"), 1.0, 0});
  dk::Mat L(2, 2);
  L.data = {L1, M, M, L2};
  net.coupled({{"p", "0"}, {"s", "0"}}, L);
  net.r("s", "0", RL);
  net.out("s", "0");
  net.out("p", "0");
  dk::Runner r = install(net);
  double const f = 1000.0;
  auto const u = sine(f, 9600);
  std::vector<double> in(1), out(2), ys, yp;
  for (double s : u) {
    in[0] = s;
    r.step(in.data(), out.data());
    ys.push_back(out[0]);
    yp.push_back(out[1]);
  }
  // V2 / V1 = (M / L1) / (1 + j w L2 (1 - k^2) / RL) at the bilinear-warped frequency.
  double const w = 2 * FS * std::tan(PI * f / FS);
  std::complex<double> const exact = (M / L1) / std::complex<double>(1, w * L2 * (1 - k * k) / RL);
  std::complex<double> const got = phasor(ys, f, 4800) / phasor(yp, f, 4800);
  EXPECT_NEAR(got.real(), exact.real(), 1e-6);
  EXPECT_NEAR(got.imag(), exact.imag(), 1e-6);
  EXPECT_NEAR(std::abs(got), 1.98, 1e-3);
}

TEST(AcResponse, ClosedForms) {
  double const f = 1000.0 / (2 * PI);
  {
    dk::Net net;  // RC divider
    net.srcs.push_back({net.n("1"), 1000.0, 0});
    net.c("1", "0", 1e-6);
    auto const h = dk::acResponse(net, {}, {}, f, 0, 1, 0);
    std::complex<double> const exact = 1.0 / std::complex<double>(1, 2 * PI * f * 1e-3);
    EXPECT_NEAR(std::abs(h - exact), 0, 1e-15);
    EXPECT_NEAR(std::abs(h), 1 / std::sqrt(2.0), 1e-15);
    EXPECT_EQ(dk::acResponse(net, {}, {}, f, 1, 1, 0), 0.0);  // input nobody uses
    EXPECT_EQ(dk::acResponse(net, {}, {}, f, 0, 1, 1), 0.0);  // nodeP == nodeN
  }
  {
    dk::Net net;  // RL: j w / (1000 + j w)
    net.srcs.push_back({net.n("1"), 1000.0, 0});
    dk::Mat L(1, 1);
    L.data = {1.0};
    net.coupled({{"1", "0"}}, L);
    double const w = 2 * PI * 500.0;
    auto const h = dk::acResponse(net, {}, {}, 500.0, 0, 1, 0);
    EXPECT_NEAR(std::abs(h - std::complex<double>(0, w) / std::complex<double>(1000, w)), 0, 1e-14);
  }
  {
    dk::Net net;  // resistive divider plus a linearised device of 1 mS on the lower node
    net.srcs.push_back({net.n("1"), 1000.0, 0});
    net.r("1", "0", 1000.0);
    net.port("1", "0");
    dk::Mat G(1, 1);
    G.data = {1e-3};
    EXPECT_NEAR(dk::acResponse(net, {}, {}, 50.0, 0, 1, 0).real(), 0.5, 1e-15);
    EXPECT_NEAR(dk::acResponse(net, {G}, {{0, 1}}, 50.0, 0, 1, 0).real(), 1.0 / 3.0, 1e-15);
    EXPECT_NEAR(dk::acResponse(net, {G}, {{0, 1}}, 50.0, 0, 0, 1).real(), -1.0 / 3.0, 1e-15);
  }
}

// At a low frequency the compiled system's steady-state sine response equals the continuous response at the
// bilinear-warped frequency, and is close to the unwarped one.
TEST(AcResponse, AgreesWithTheCompiledSystemsSineResponse) {
  dk::Net net;  // band-pass with a coupled pair and a controlled source
  net.srcs.push_back({net.n("in"), 600.0, 0});
  net.c("in", "a", 1e-6);
  net.r("a", "0", 10e3);
  net.vcs.push_back({0, net.n("b"), net.n("a"), 0, 1e-3});
  net.r("b", "0", 4.7e3);
  net.c("b", "0", 10e-9);
  dk::Mat L(2, 2);
  L.data = {0.2, 0.15, 0.15, 0.3};
  net.coupled({{"b", "0"}, {"c", "0"}}, L);
  net.r("c", "0", 2e3);
  net.out("c", "0");
  double const f = 150.0;
  dk::Runner r = install(net);
  auto const y = run(r, sine(f, 48000));
  std::complex<double> const got = phasor(y, f, 9600);
  double const fw = FS / PI * std::tan(PI * f / FS);
  std::complex<double> const warped = dk::acResponse(net, {}, {}, fw, 0, net.outs[0].a, net.outs[0].b);
  std::complex<double> const plain = dk::acResponse(net, {}, {}, f, 0, net.outs[0].a, net.outs[0].b);
  // The sine starts at k = 0 (sin), so its phasor is -j; compare against -j H.
  std::complex<double> const j(0, 1);
  EXPECT_NEAR(std::abs(got - (-j) * warped), 0, 1e-6 * std::abs(warped));
  EXPECT_NEAR(std::abs(got - (-j) * plain), 0, 1e-3 * std::abs(plain));
}

}  // namespace
