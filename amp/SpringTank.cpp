#include "amp/SpringTank.h"

#include "amp/FastTanh.h"
#include "dk/Lanes.h"

#include <algorithm>
#include <cmath>

// The block runner dispatches at run time to a clone for AVX2 with fused multiply-adds (four lanes in one
// register, one rounding fewer per stage) or the baseline. Within one clone a row gives the same bits whether it
// runs in a lane or alone. ThreadSanitizer's runtime is not ready when the dispatch resolves, and clang refuses
// the vector type inside clones: both keep one version.
#if DK_ONE_VERSION
#define TANK_CLONES
#else
#define TANK_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#endif

namespace r318 {

namespace {

constexpr double TWO_PI = 6.283185307179586;

double poleFor(double hz, double fs) { return std::exp(-TWO_PI * hz / fs); }

std::int32_t atLeast8(double samples) { return static_cast<std::int32_t>(std::max(8L, std::lround(samples))); }

}  // namespace

TankParams TankParams::fromSlots(double const* s) noexcept {
  TankParams p;
  p.springCount = static_cast<std::int32_t>(s[0]);
  for (int k = 0; k < 3; ++k) p.delay[k] = s[1 + k];
  p.t60Low = s[4];
  p.fc = s[5];
  p.lowCount = static_cast<std::int32_t>(s[6]);
  p.aLow = s[7];
  p.fDamp = s[8];
  p.fLoopHp = s[9];
  p.fInHp = s[10];
  p.highMix = s[11];
  p.t60High = s[12];
  p.highCount = s[13];
  p.aHigh = s[14];
  p.outNorm = s[15];
  p.driveBase = s[16];
  p.softBase = s[17];
  p.delayDepthBase = s[18];
  p.fbDepthBase = s[19];
  p.satBase = s[20];
  p.attack = s[21];
  p.release = s[22];
  p.backGain = s[23];
  return p;
}

void Cascade::design(std::int32_t m, double a, std::int32_t n, bool interleave) {
  stretch = m;
  coef = a;
  count = n;
  interleaved = interleave;
  stride = interleave ? m + SPARE : m;
  hist.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(n + 1), 0.0);
  pos = 0;
}

namespace {

// Four samples side by side; every lane does exactly the scalar arithmetic. The loads and stores are inlined
// into each clone, so that the four-lane values never cross a call between targets.
using Lanes4 = dk::lanes::V4;
using dk::lanes::loadV;
using dk::lanes::storeV;

// One cascade step of the plain row at h, stage k at h[k], four stages per step. w(k) = h[k] - a · h[k + 1] comes
// from the row's old values, each read before its stage is overwritten: `old` carries h[k] across a step.
inline double stepRow(double* h, std::int32_t n, double a, double v) noexcept {
  double const a2 = a * a, a3 = a2 * a, a4 = a2 * a2;
  double old = h[0];
  h[0] = v;
  std::int32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    double* s = h + k + 1;
    double const o1 = s[0], o2 = s[1], o3 = s[2], o4 = s[3];
    double const w0 = old - a * o1, w1 = o1 - a * o2, w2 = o2 - a * o3, w3 = o3 - a * o4;
    double const v1 = a * v + w0;
    double const v2 = a2 * v + (a * w0 + w1);
    double const v3 = a3 * v + (a2 * w0 + (a * w1 + w2));
    double const v4 = a4 * v + (a3 * w0 + (a2 * w1 + (a * w2 + w3)));
    s[0] = v1;
    s[1] = v2;
    s[2] = v3;
    s[3] = v4;
    old = o4;
    v = v4;
  }
  for (; k < n; ++k) {
    double* s = h + k + 1;
    double const o = *s;
    v = a * v + (old - a * o);
    *s = v;
    old = o;
  }
  return v;
}

// One row of the interleaved cascade at h (stage k at h[k · m]), stage after stage:
// v(k+1) = a · v(k) + (x(k) - a · y(k)) from the row's old values. Inlined into each clone, which decides
// whether the multiply-adds fuse; stageGroups does the same per lane.
[[gnu::always_inline]] inline double stageRow(double* h, std::size_t m, std::int32_t n, double a, double v) noexcept {
  double old = h[0];
  h[0] = v;
  for (std::int32_t k = 1; k <= n; ++k) {
    double* const s = h + static_cast<std::size_t>(k) * m;
    double const o = *s;
    v = a * v + (old - a * o);
    *s = v;
    old = o;
  }
  return v;
}

// G groups of four neighbouring rows at h, inputs and outputs at v[0 .. 4 G), stage by stage across the groups:
// G independent chains of multiply-adds, so the units never wait for the previous stage.
template <int G>
[[gnu::always_inline]] inline void stageGroups(double* h, std::size_t m, std::int32_t n, double a, double* v) noexcept {
  Lanes4 x[G], old[G];
  for (int g = 0; g < G; ++g) {
    x[g] = loadV<Lanes4>(v + 4 * g);
    old[g] = loadV<Lanes4>(h + 4 * g);
    storeV(h + 4 * g, x[g]);
  }
  for (std::int32_t k = 1; k <= n; ++k) {
    double* const s = h + static_cast<std::size_t>(k) * m;
    for (int g = 0; g < G; ++g) {
      Lanes4 const o = loadV<Lanes4>(s + 4 * g);
      x[g] = a * x[g] + (old[g] - a * o);
      storeV(s + 4 * g, x[g]);
      old[g] = o;
    }
  }
  for (int g = 0; g < G; ++g) storeV(v + 4 * g, x[g]);
}

}  // namespace

double Cascade::process(double v) noexcept {
  if (interleaved) {
    processBlock(&v, 1);
    return v;
  }
  v = stepRow(hist.data() + static_cast<std::size_t>(pos) * static_cast<std::size_t>(count + 1), count, coef, v);
  if (++pos == stretch) pos = 0;
  return v;
}

namespace {

// Plain rows one sample after another, out of line: inlined into a clone, their arithmetic could fuse.
[[gnu::noinline]] void processEach(Cascade& c, double* v, std::int32_t n) noexcept {
  for (std::int32_t j = 0; j < n; ++j) v[j] = c.process(v[j]);
}

}  // namespace

TANK_CLONES void Cascade::processBlock(double* v, std::int32_t n) noexcept {
  if (!interleaved) {
    processEach(*this, v, n);
    return;
  }
  auto const m = static_cast<std::size_t>(stride);
  while (n > 0) {
    std::int32_t const run = std::min(n, stretch - pos);  // rows pos .. pos + run - 1, before the wrap
    double* h = hist.data() + pos;
    // Groups of four rows: at the stretch's end the spare columns complete the last one.
    std::int32_t const groups = pos + run == stretch ? (run + 3) / 4 : run / 4;
    std::int32_t j = 0;
    for (; groups - j / 4 > 3 || (groups - j / 4 == 3 && j + 12 <= run); j += 12)
      stageGroups<3>(h + j, m, count, coef, v + j);
    if (int const left = groups - j / 4; left > 0) {  // one to three groups, the last one perhaps with spare lanes
      double lanes[12] = {};
      std::int32_t const real = std::min(run - j, 4 * left);
      std::copy(v + j, v + j + real, lanes);
      if (left == 3)
        stageGroups<3>(h + j, m, count, coef, lanes);
      else if (left == 2)
        stageGroups<2>(h + j, m, count, coef, lanes);
      else
        stageGroups<1>(h + j, m, count, coef, lanes);
      std::copy(lanes, lanes + real, v + j);
      j += real;
    }
    for (; j < run; ++j) v[j] = stageRow(h + j, m, count, coef, v[j]);
    pos += run;
    if (pos == stretch) pos = 0;
    v += run;
    n -= run;
  }
}

int springsFor(std::int32_t springCount) noexcept {
  if (springCount == 2) return 2;
  if (springCount > 2) return 3;
  return 1;
}

double Spring::design(double fs, TankParams const& params, int index, bool fast_) {
  fast = fast_;
  double delay = params.delay[index];
  auto m = static_cast<std::int32_t>(std::max(1L, std::lround(fs / (2 * params.fc))));
  int lowCount = std::max(0, params.lowCount);
  int highCount = params.highCount > 0 ? static_cast<int>(params.highCount) : 0;
  lowCascade.design(m, params.aLow, lowCount, fast);
  highCascade.design(1, params.aHigh, highCount);

  // The cascades' own low-frequency delay is taken off the lines, so each loop keeps delay[index] in all.
  lowLen = atLeast8(fs * delay - m * lowCount * (1 - params.aLow) / (1 + params.aLow));
  highLen = atLeast8(fs * delay - highCount * (1 - params.aHigh) / (1 + params.aHigh));
  lowLine.assign(static_cast<std::size_t>(lowLen), 0.0);
  highLine.assign(static_cast<std::size_t>(highLen), 0.0);
  lowPos = highPos = 0;
  lowBlock = fast ? std::max(1, std::min(m, lowLen - 1)) : 1;
  lowPending.assign(static_cast<std::size_t>(lowBlock), 0.0);
  lowLimit.assign(static_cast<std::size_t>(lowBlock), 0.0);
  lowQueued = 0;

  gLow = std::pow(10.0, -3 * delay / params.t60Low);
  gHigh = std::pow(10.0, -3 * delay / params.t60High);
  highMix = params.highMix;

  damp.design(poleFor(params.fDamp, fs));
  split.design(poleFor(params.fc, fs));
  loopHp.design(poleFor(params.fLoopHp, fs));
  inHp.design(poleFor(params.fInHp, fs));
  highHp.design(poleFor(params.fc, fs));

  envAttack = std::exp(-1 / (fs * params.attack));
  envRelease = std::exp(-1 / (fs * params.release));
  env = fbPrev = backTerm = 0;

  shape(params.softBase, params.softBase, params.delayDepthBase, params.fbDepthBase, params.satBase);
  lowLenNominal = lowLen;
  return gLow;
}

void Spring::shape(double soft_, double envNorm_, double delayDepth_, double fbDepth_, double sat_) noexcept {
  soft = soft_;
  envNorm = envNorm_;
  delayDepth = delayDepth_;
  fbDepth = fbDepth_;
  sat = sat_;
  invSoft = 1 / soft;
  invEnvNorm = 1 / envNorm;
  invSat = 1 / sat;
}

double Spring::softLimit(double x, double limit) const noexcept {
  return limit > 0 ? limit * (fast ? fastTanh(x) : std::tanh(x)) : x;
}

void Spring::lowCascadeRun(double x, double limit) noexcept {
  if (lowBlock == 1) {
    lowLine[static_cast<std::size_t>(lowPos)] = lowCascade.process(softLimit(x, limit));
    if (++lowPos == lowLen) lowPos = 0;
    return;
  }
  lowLimit[static_cast<std::size_t>(lowQueued)] = limit;
  lowPending[static_cast<std::size_t>(lowQueued++)] = x;
  if (++lowPos == lowLen) lowPos = 0;
  if (lowQueued == lowBlock) flushLow();
}

void Spring::flushLow() noexcept {
  if (lowQueued == 0) return;
  for (std::size_t j = 0; j < static_cast<std::size_t>(lowQueued); ++j)
    lowPending[j] = softLimit(lowPending[j], lowLimit[j]);
  lowCascade.processBlock(lowPending.data(), lowQueued);
  std::int32_t at = lowPos - lowQueued;
  if (at < 0) at += lowLen;
  for (std::int32_t j = 0; j < lowQueued; ++j) {
    lowLine[static_cast<std::size_t>(at)] = lowPending[static_cast<std::size_t>(j)];
    if (++at == lowLen) at = 0;
  }
  lowQueued = 0;
}

double Spring::lowAt(std::int32_t back) noexcept {
  if (back <= lowQueued) flushLow();
  std::int32_t at = lowPos - back;
  if (at < 0) at += lowLen;
  return lowLine[static_cast<std::size_t>(at)];
}

// d = gHigh · R + in through the first-order cascade into the high line; returns R, the line's output.
double Spring::highLoopRun(double in) noexcept {
  double r = highLine[highPos];
  double d = gHigh * r + in;
  d = highCascade.process(d);
  highLine[highPos] = d;
  if (++highPos == highLen) highPos = 0;
  return r;
}

double Spring::stepLinear(double drive) noexcept {
  double v = inHp.process(drive);
  double d = lowAt(lowLen);
  double e = split.process(v);
  double loop = loopHp.process(damp.process(d));
  lowCascadeRun(gLow * loop + e, 0);
  double r = highLoopRun(highHp.process(v));
  return highMix * r + d;
}

// Low line read at a delay shortened by `amount` of the nominal length, linearly interpolated.
double Spring::readShortened(double amount) noexcept {
  double len = std::max(1.0, (1 - delayDepth * amount) * lowLenNominal);
  std::int32_t n = lowLen;
  double f = 0;
  if (len < lowLen) {
    n = static_cast<std::int32_t>(len);
    f = len - n;
  }
  double d = lowAt(n);  // the older slot, one further back, was written before it
  if (f != 0) {
    std::int32_t older = lowPos - n - 1;
    if (older < 0) older += lowLen;
    d += f * (lowLine[static_cast<std::size_t>(older)] - d);
  }
  return d;
}

double Spring::stepNonlinear(double drive) noexcept {
  double const envRel = perEnvNorm(env);
  double a = std::min(envRel * envRel, 1.0);
  double d = readShortened(a);

  // Input compression against the loop's recent level; what it takes away returns as back-EMF.
  double level = fbPrev + split.y;
  double const levelRel = perSoft(level);
  double g = 1 / (1 + levelRel * levelRel);
  double vg = inHp.process(drive) * g;
  backTerm = (g - 1) * level;

  double loop = loopHp.process(damp.process(d));
  double fb = loop * (1 - fbDepth * a) * gLow;
  fbPrev = fb;
  double e = split.process(vg);
  lowCascadeRun(perSat(fb + e), sat);
  double r = highLoopRun(highHp.process(vg));

  double mag = std::fabs(d);
  double k = mag > env ? envAttack : envRelease;
  env = k * env + (1 - k) * mag;
  double const dRel = perSoft(d);
  return highMix * r + d / (1 + dRel * dRel);
}

void Tank::design(double fs, TankParams const& p, bool fast_) {
  params = p;
  fast = fast_;
  int count = springsFor(p.springCount);
  springs.assign(static_cast<std::size_t>(count), Spring{});
  double sum = 0;
  for (int k = 0; k < count; ++k) {
    double g = springs[static_cast<std::size_t>(k)].design(fs, p, k, fast);
    sum += 1 / std::sqrt(1 - g * g);
  }
  outGain = p.outNorm / sum;
  driveScale = p.driveBase;
}

void Tank::setStrength(double x) noexcept {
  if (!(x > 0)) {
    nonlinear = false;
    return;
  }
  nonlinear = true;
  double p = x >= 10 ? 1.0 : (x - 5) / 5;
  double soft, envNorm, delayDepth, fbDepth, sat;
  if (p >= 0) {
    soft = params.softBase * std::pow(2.0, -p);
    envNorm = params.softBase * std::pow(16.0, -p);
    delayDepth = params.delayDepthBase * std::pow(4.0, p);
    fbDepth = std::min(0.5, params.fbDepthBase * std::pow(3.0, p));
    sat = params.satBase * std::pow(2.0, -p);
    driveScale = params.driveBase;
  } else {
    soft = envNorm = params.softBase * std::pow(16.0, -p);
    delayDepth = params.delayDepthBase * std::pow(2.0, p);
    fbDepth = std::min(0.5, params.fbDepthBase * std::pow(2.0, p));
    sat = params.satBase * std::pow(16.0, -p);
    driveScale = params.driveBase * std::pow(4.0, -p);
  }
  for (Spring& s : springs) s.shape(soft, envNorm, delayDepth, fbDepth, sat);
}

void Tank::update(double i) noexcept {
  double sum = 0;
  if (!nonlinear) {
    for (Spring& s : springs) sum += s.stepLinear(i);
    tankOut = outGain * sum;
    return;
  }
  double const x = i / driveScale;
  double drive = driveScale * (fast ? fastTanh(x) : std::tanh(x));
  double back = 0;
  for (Spring& s : springs) {
    sum += s.stepNonlinear(drive);
    back += s.backTerm;
  }
  tankOut = outGain * sum;
  backEmf = params.backGain * back;
}

}  // namespace r318
