#pragma once
// Closed-form laws of the amplifier's three device families: currents and their derivatives.
// Pure functions of their arguments; devFn (Devices.h) dispatches to them.
#include <cmath>

namespace r318 {

inline constexpr double CLAMP_KNEE = 0.002;  // Vs: width of the rounded knee (V)
inline constexpr double CLAMP_RON = 1e-4;    // on-resistance beyond the knee (ohm)
inline constexpr double EXP15 = 3269017.3724721107;
inline constexpr double EXP22 = 3584912846.131592;
inline constexpr double GATE_IS = 1e-12;
inline constexpr double GATE_NVT = 0.03;
inline constexpr double GATE_SLOPE_LINEAR = 0.11949709487105306;  // e^22 · Is / nVt

// Soft-plus s = ln(1 + e^x) and its slope g = e^x / (1 + e^x), cut off where they are x / 1 or 0 / 0.
inline void softPlus(double x, double& s, double& g) noexcept {
  if (x > 35) {
    s = x;
    g = 1;
  } else if (x < -40) {
    s = 0;
    g = 0;
  } else {
    double e = std::exp(x);
    s = std::log1p(e);
    g = e / (1 + e);
  }
}

// Op-amp output clamp at ±vk: i = (Vs / Ron) · (sp((v - vk) / Vs) - sp((-v - vk) / Vs)).
inline void clampLaw(double vk, double v, double& i, double& g) noexcept {
  double s1, g1, s2, g2;
  softPlus((v - vk) / CLAMP_KNEE, s1, g1);
  softPlus((-v - vk) / CLAMP_KNEE, s2, g2);
  i = (CLAMP_KNEE / CLAMP_RON) * (s1 - s2);
  g = (g1 + g2) / CLAMP_RON;
}

// Where clampLaw gives exactly i = 0 and g = 0: |v| < vk - 40 Vs, both soft-plus arguments below their cut-off.
// The bound keeps 1 µV inside, far more than the rounding of the law's own arguments.
inline constexpr double CLAMP_QUIET_MARGIN = 1e-6;  // V
inline double clampQuietBound(double vk) noexcept { return vk - 40 * CLAMP_KNEE - CLAMP_QUIET_MARGIN; }

// Antiparallel diode pair: i = Is · (e^(v/nVt) - e^(-v/nVt)), each exponential continued linearly past 15.
// With oneExp, inside ±15 one exponential serves both: e^(-x) = 1 / e^x, within an ulp of its own.
template <bool oneExp = false>
inline void diodePairLaw(double is, double nvt, double v, double& i, double& g) noexcept {
  double x = v / nvt;
  double ep, dp, en, dn;
  if (x > 15) {
    ep = EXP15 * (1 + x - 15);
    dp = EXP15;
  } else {
    ep = dp = std::exp(x);
  }
  if (x < -15) {
    en = EXP15 * (1 - x - 15);
    dn = EXP15;
  } else if (oneExp && x <= 15) {
    en = dn = 1 / ep;
  } else {
    en = dn = std::exp(-x);
  }
  i = is * (ep - en);
  g = is * (dp + dn) / nvt;
}

// The pair's current, its slope and the antiderivative F of its law (F(0) = 0), for averaging it over a sample.
// Inside ±15 F = 2 Is nVt (cosh x - 1), written with sinh(x / 2) so that it keeps its digits near 0; beyond,
// each exponential's linear continuation integrates to a parabola.
inline void diodePairAntiderivative(double is, double nvt, double v, double& i, double& g, double& F) noexcept {
  double const x = v / nvt;
  if (std::fabs(x) <= 15) {
    double const s = std::sinh(0.5 * x);
    double const c = std::sqrt(1 + s * s);
    i = 4 * is * s * c;
    g = 2 * is * (1 + 2 * s * s) / nvt;
    F = 4 * is * nvt * s * s;
    return;
  }
  double const a = std::fabs(x) - 15;
  double const near = std::exp(-std::fabs(x));  // the exponential that stays inside ±15
  double const far = EXP15 * (1 + a + 0.5 * a * a);
  i = std::copysign(is * (EXP15 * (1 + a) - near), x);
  g = is * (EXP15 + near) / nvt;
  F = is * nvt * (far + near - 2);
}

// The current the fast engine may neglect in the diodes across the input op-amp's inputs. While the op-amp holds
// its inputs together (within a few hundred microvolts) they carry picoamperes, less than an op-amp's own input
// bias current, which the model leaves out; they conduct in earnest only when the op-amp is overdriven.
inline constexpr double PROTECTION_NEGLIGIBLE = 20e-12;  // A

// The voltage below which a diode pair's current stays within `negligible` (A): |Is · 2 sinh(v / nVt)| up to
// |v| = nVt · asinh(negligible / (2 Is)). 0 (no such voltage) when nothing may be neglected.
inline double diodePairNegligibleBelow(double is, double nvt, double negligible) noexcept {
  if (!(negligible > 0 && is > 0 && nvt > 0)) return 0;
  return nvt * std::asinh(negligible / (2 * is));
}

// Square-law N-channel JFET with gate junction. p = {IDSS, Vto, lambda}.
// Outputs i = {ig, id}; jac row-major 2 × 2 over (vgs, vds).
inline void jfetLaw(double const* p, double vgs, double vds, double* i, double* jac) noexcept {
  jac[1] = jac[2] = jac[3] = 0;
  // Gate junction: ig = Is · (e^(vgs/nVt) - 1), linear beyond x = 22.
  double x = vgs / GATE_NVT;
  double e;
  if (x > 22) {
    e = EXP22 * (x + 1 - 22);
    jac[0] = GATE_SLOPE_LINEAR;
  } else {
    e = std::exp(x);
    jac[0] = e * GATE_IS / GATE_NVT;
  }
  i[0] = (e - 1) * GATE_IS;

  // Symmetric channel: with vds < 0 source and drain swap roles.
  bool swapped = vds < 0;
  double vg = swapped ? vgs - vds : vgs;
  double vd = swapped ? -vds : vds;
  double idss = p[0], vto = p[1], lambda = p[2];
  double vgst = vg - vto;
  if (vgst <= 0) {
    i[1] = 0;
    return;
  }
  double beta = idss / (vto * vto);
  double m = 1 + lambda * vd;
  double id, gm, gds;
  if (vgst > vd) {  // triode
    double core = 2 * vgst * vd - vd * vd;
    id = beta * core * m;
    gm = 2 * beta * vd * m;
    gds = beta * (2 * vgst - 2 * vd) * m + lambda * beta * core;
  } else {  // saturation
    id = beta * vgst * vgst * m;
    gm = 2 * beta * vgst * m;
    gds = lambda * beta * vgst * vgst;
  }
  if (swapped) {
    i[1] = -id;
    jac[2] = -gm;
    jac[3] = gm + gds;
  } else {
    i[1] = id;
    jac[2] = gm;
    jac[3] = gds;
  }
}

}  // namespace r318
