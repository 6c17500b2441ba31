#include "amp/Speaker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "amp/Bilinear.h"

namespace r318 {
namespace {

using cplx = std::complex<double>;
constexpr double TWO_PI = 2 * std::numbers::pi;

struct FrontWave {
  double d1, d2, h;
};

// Hd(s) = h·s³ / (1 + d1·s + d2·s² + h·s³): n speakers in parallel through the output capacitor.
FrontWave frontWave(SpeakerParams const& p) {
  double const n = p.count;
  double const ws = TWO_PI * p.fRes;
  double const cmes = p.qes / (ws * p.re);
  double const lces = 1 / (ws * ws * cmes);
  double const res = p.re * p.qms / p.qes;
  double const reP = p.re / n, lP = lces / n, rP = res / n;
  return {lP / rP + reP * p.cOut, reP * lP * p.cOut / rP + lces * cmes + lP * p.cOut, reP * p.cOut * lces * cmes};
}

cplx lowPassAt(Resonance r, double f) {
  double const w0 = TWO_PI * r.freq;
  cplx const sn = cplx(0, TWO_PI * f) / w0;
  return 1.0 / (1.0 + sn / r.q + sn * sn);
}

double boost(Peak p) { return std::pow(10.0, p.gainDb / 40); }

cplx peakingAt(Peak p, double f) {
  double const u = boost(p);
  cplx const sn = cplx(0, f / p.freq);
  return (1.0 + (u / p.q) * sn + sn * sn) / (1.0 + sn / (u * p.q) + sn * sn);
}

double levelGain(SpeakerParams const& p) { return std::pow(10.0, p.levelDb / 20); }

}  // namespace

double rearDelay(SpeakerParams const& p) { return std::max(0.0, p.path / p.cSound - 1 / (TWO_PI * p.fRear)); }

std::complex<double> acoustic(double f, SpeakerParams const& p) {
  cplx const s(0, TWO_PI * f);
  FrontWave const fw = frontWave(p);
  cplx const s3 = s * s * s;
  cplx h = fw.h * s3 / (1.0 + fw.d1 * s + fw.d2 * s * s + fw.h * s3);
  h *= lowPassAt(p.lpB, f) * lowPassAt(p.lpA, f);
  for (Peak const& k : p.peq) h *= peakingAt(k, f);
  cplx const rear = std::exp(-s * rearDelay(p)) / (1.0 + s / (TWO_PI * p.fRear));
  return levelGain(p) * h * (1.0 - rear);
}

IirSection matchedSection(double f0, double qp, double fs, double m0, double mf, double mn) {
  double const w0 = TWO_PI * f0 / fs;
  double const zeta = 1 / (2 * qp);
  double const decay = std::exp(-zeta * w0);
  double const a1 = zeta <= 1 ? -2 * decay * std::cos(std::sqrt(1 - zeta * zeta) * w0)
                              : -2 * decay * std::cosh(std::sqrt(zeta * zeta - 1) * w0);
  double const a2 = std::exp(-2 * zeta * w0);

  double const A0 = (1 + a1 + a2) * (1 + a1 + a2);
  double const A1 = (1 - a1 + a2) * (1 - a1 + a2);
  double const A2 = -4 * a2;
  double const sinHalf = std::sin(w0 / 2);
  double const phi1 = sinHalf * sinHalf, phi0 = 1 - phi1, phi2 = 4 * phi0 * phi1;

  double const B0 = A0 * m0;
  double const B1 = A1 * mn;
  double const B2 = ((A0 * phi0 + A1 * phi1 + A2 * phi2) * mf - B0 * phi0 - B1 * phi1) / phi2;

  double const W = (std::sqrt(B0) + std::sqrt(B1)) / 2;
  double const radicand = W * W + B2;
  double const b0 = (W + (radicand > 0 ? std::sqrt(radicand) : 0.0)) / 2;

  IirSection section;
  section.order = 2;
  section.b[0] = b0;
  section.b[1] = (std::sqrt(B0) - std::sqrt(B1)) / 2;
  section.b[2] = W - b0;
  section.a[1] = a1;
  section.a[2] = a2;
  return section;
}

IirSection resonantLowPass(Resonance r, double fs) {
  auto const sq = [r](double f) { return std::norm(lowPassAt(r, f)); };
  return matchedSection(r.freq, r.q, fs, sq(0), sq(r.freq), sq(fs / 2));
}

IirSection peaking(Peak p, double fs) {
  auto const sq = [p](double f) { return std::norm(peakingAt(p, f)); };
  return matchedSection(p.freq, boost(p) * p.q, fs, sq(0), sq(p.freq), sq(fs / 2));
}

void Speaker::design(double fs, SpeakerParams const& p) {
  FrontWave const fw = frontWave(p);
  double const num3[4] = {0, 0, 0, fw.h};
  double const den3[4] = {1, fw.d1, fw.d2, fw.h};
  front = bilinearSection(num3, den3, 3, fs);
  lowB = resonantLowPass(p.lpA, fs);
  lowC = resonantLowPass(p.lpB, fs);
  for (int k = 0; k < 10; ++k) peaks[k] = peaking(p.peq[k], fs);
  double const num1[2] = {1, 0};
  double const den1[2] = {1, 1 / (TWO_PI * p.fRear)};
  rear = bilinearSection(num1, den1, 1, fs);

  double const samples = rearDelay(p) * fs;
  delay = static_cast<int>(std::floor(samples));
  frac = samples - delay;
  line.assign(static_cast<size_t>(delay) + 2, 0.0);
  writePos = 0;

  double const tauC = p.cOut * p.rLoad;
  cplx const jwt(0, TWO_PI * 1000 * tauC);
  double const terminalAt1k = std::abs(jwt / (1.0 + jwt));
  gain = levelGain(p) * terminalAt1k / std::abs(acoustic(1000, p));
  clear();
}

void Speaker::clear() noexcept {
  front.clear();
  lowB.clear();
  lowC.clear();
  for (auto& section : peaks) section.clear();
  rear.clear();
  std::fill(line.begin(), line.end(), 0.0);
  writePos = 0;
}

}  // namespace r318
