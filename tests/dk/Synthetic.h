#pragma once
// A synthetic circuit the size of a guitar amplifier's schematic, shared by tests and benchmarks: a chain of
// five stages (RC ladder, op-amp with clamped output, attenuator, pot, diode clipper, and on two stages a
// FET-like two-port), plus two inductors, four inputs and eight outputs: about 90 nodes, 40 capacitors and
// 16 devices in 5 groups.
#include "dk/Net.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace synth {

// Antiparallel diode pair (params: Is, nVt), linearly continued beyond 15 nVt.
inline void diodePair(dk::Dev const& d, double const* v, double* i, double* jac) {
  double const Is = d.params[0];
  double const nVt = d.params[1];
  double const x = v[0] / nVt;
  constexpr double E15 = 3269017.3724721107;
  double ep, dp, en, dn;
  if (x > 15) {
    ep = E15 * (1 + x - 15);
    dp = E15;
  } else {
    ep = dp = std::exp(x);
  }
  if (x < -15) {
    en = E15 * (1 - x - 15);
    dn = E15;
  } else {
    en = dn = std::exp(-x);
  }
  i[0] = Is * (ep - en);
  jac[0] = Is * (dp + dn) / nVt;
}

// Output clamp (params: Vk): ~0.1 mohm to +-Vk beyond the rails with a 2 mV soft knee.
inline void clamp(dk::Dev const& d, double const* v, double* i, double* jac) {
  double const Vk = d.params[0];
  auto sp = [](double x, double& g) {
    if (x > 35) {
      g = 1;
      return x;
    }
    if (x < -40) {
      g = 0;
      return 0.0;
    }
    double const e = std::exp(x);
    g = e / (1 + e);
    return std::log1p(e);
  };
  double g1, g2;
  double const s1 = sp((v[0] - Vk) / 0.002, g1);
  double const s2 = sp((-v[0] - Vk) / 0.002, g2);
  i[0] = 20 * (s1 - s2);
  jac[0] = (g1 + g2) / 1e-4;
}

// Square-law FET two-port: port 0 gate-source (tiny leak), port 1 drain-source (params: beta, Vto).
inline void fet(dk::Dev const& d, double const* v, double* i, double* jac) {
  double const beta = d.params[0];
  double const vto = d.params[1];
  i[0] = 1e-9 * v[0];
  jac[0] = 1e-9;
  jac[1] = 0;
  double const vgst = v[0] - vto;
  double const vds = v[1];
  if (vgst <= 0 || vds <= 0) {
    i[1] = 1e-9 * vds;
    jac[2] = 0;
    jac[3] = 1e-9;
  } else if (vgst > vds) {
    i[1] = beta * (2 * vgst * vds - vds * vds);
    jac[2] = 2 * beta * vds;
    jac[3] = beta * (2 * vgst - 2 * vds);
  } else {
    i[1] = beta * vgst * vgst;
    jac[2] = 2 * beta * vgst;
    jac[3] = 0;
  }
}

inline void devFn(dk::Dev const& d, double const* v, double* i, double* jac) {
  switch (d.kind) {
    case 0:
      clamp(d, v, i, jac);
      break;
    case 1:
      diodePair(d, v, i, jac);
      break;
    default:
      fet(d, v, i, jac);
      break;
  }
}

inline constexpr double CLAMP_P[1] = {13.5};
inline constexpr double DIODE_P[2] = {2.5e-9, 0.045};
inline constexpr double FET_P[2] = {0.001, -2.0};

struct Circuit {
  dk::Net net;
  std::vector<dk::Dev> devs;
  std::vector<std::int32_t> groups;
  std::vector<int> potLegs;  // resistor indices of the pots: legs (2k, 2k + 1) form pot k
};

// pot in 0..1 for each of the five stages' pots.
inline Circuit build(std::vector<double> const& pot = std::vector<double>(5, 0.5)) {
  Circuit c;
  dk::Net& n = c.net;
  auto S = [](char const* p, int k, int j = -1) {
    std::string s(p);
    s.append(std::to_string(k));
    if (j >= 0) s.append("_").append(std::to_string(j));
    return s;
  };
  auto addDev = [&](int kind, int firstPort, int nPorts, double const* params, int group) {
    dk::Dev d;
    d.kind = kind;
    d.firstPort = firstPort;
    d.nPorts = nPorts;
    d.params = params;
    c.devs.push_back(d);
    c.groups.push_back(group);
  };
  n.srcs.push_back({n.n("in"), 1e3, 0});
  n.srcs.push_back({n.n("vcc"), 10.0, 1});
  n.r("vcc", "0", 1e4);
  n.c("vcc", "0", 100e-6);
  std::string prev = "in";
  for (int k = 0; k < 5; ++k) {
    // Input coupling and an RC ladder of three sections.
    n.c(prev, S("a", k), 100e-9);
    n.r(S("a", k), "0", 1e6);
    std::string node = S("a", k);
    for (int j = 0; j < 3; ++j) {
      std::string const nx = S("l", k, j);
      n.r(node, nx, 2.2e3 + 300.0 * j);
      n.c(nx, "0", 1e-9 * (1 + j));
      node = nx;
    }
    // Op-amp: VC into the output, 100 ohm output resistance, feedback network, clamp on the output.
    std::string const out = S("o", k);
    std::string const neg = S("m", k);
    n.r(node, neg, 10e3);
    n.r(neg, out, 47e3);
    n.c(neg, out, 47e-12);
    n.vcs.push_back({0, n.n(out), n.n("0"), n.n(neg), 1e3});
    n.r(out, "0", 100.0);
    addDev(0, n.port(out, "0"), 1, CLAMP_P, k);
    // A resistive attenuator chain, then a pot: two legs to ground, wiper to the next stage.
    std::string top = out;
    for (int j = 0; j < 7; ++j) {
      std::string const t = S("t", k, j);
      n.r(top, t, 100.0);
      n.r(t, "0", 1e6);
      top = t;
    }
    std::string const w = S("w", k);
    double const total = 50e3;
    double const p = std::clamp(pot[std::size_t(k)], 0.0, 1.0);
    c.potLegs.push_back(int(n.res.size()));
    n.r(top, w, std::max(total * (1 - p), 1.0));
    c.potLegs.push_back(int(n.res.size()));
    n.r(w, "0", std::max(total * p, 1.0));
    n.c(w, "0", 220e-12);
    // Clipper: series resistor, diode pairs to ground and a pair across the series resistor.
    std::string const cl = S("d", k);
    n.r(w, cl, 4.7e3);
    n.c(cl, "0", 10e-9);
    addDev(1, n.port(cl, "0"), 1, DIODE_P, k);
    if (k < 4) addDev(1, n.port(w, cl), 1, DIODE_P, k);
    // FET two-port on the odd stages: gate at the clipper, drain load to vcc, source resistor.
    if (k % 2 == 1) {
      std::string const g = S("g", k), s = S("s", k), dn = S("dr", k);
      n.c(cl, g, 22e-9);
      n.r(g, "0", 1e6);
      n.r(s, "0", 1e3);
      n.c(s, "0", 10e-6);
      n.r("vcc", dn, 4.7e3);
      int const p0 = n.port(g, s);
      n.port(dn, s);
      addDev(2, p0, 2, FET_P, k);
      n.c(dn, S("f", k), 100e-9);
      prev = S("f", k);
      n.r(prev, "0", 100e3);
    } else {
      prev = cl;
    }
    n.out(out, "0");
  }
  // Two inductors in the last stage's load, and two more inputs driving it.
  dk::Mat L(1, 1);
  L.data = {0.5};
  n.r(prev, "ind1", 1e3);
  n.coupled({{"ind1", "0"}}, L);
  L.data = {2.0};
  n.r(prev, "ind2", 4.7e3);
  n.coupled({{"ind2", "ind3"}}, L);
  n.r("ind3", "0", 100.0);
  n.srcs.push_back({n.n("ind3"), 1e3, 2});
  n.srcs.push_back({n.n("ind2"), 1e4, 3});
  n.out("ind1", "0");
  n.out("ind2", "ind3");
  n.out("vcc", "0");
  n.r(prev, "0", 22e3);
  // Global feedback from the last stage to the first couples every part of the circuit to every other, so
  // the transfer matrices come out nearly full, as an amplifier's do.
  n.r(prev, "a0", 470e3);
  return c;
}

}  // namespace synth
