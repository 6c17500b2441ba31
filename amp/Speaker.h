#pragma once
// Two 12-inch speakers in an open-back cabinet as a filter model: the electro-mechanical front-wave response
// through the amplifier's output capacitor (third order), two resonant low-passes and ten peaking sections for
// the cone's break-up region, and the rear wave, low-passed and delayed, subtracted from the front wave.
// Per-sample code is allocation-free; design() allocates the delay line.
#include <complex>
#include <vector>

#include "amp/IirSection.h"

namespace r318 {

struct Resonance {
  double freq;  // Hz
  double q;
};

struct Peak {
  double freq;  // Hz
  double q;
  double gainDb;
};

// The cabinet the system always uses; a default-constructed record is that table.
struct SpeakerParams {
  double re = 6.8;       // voice-coil resistance, ohm
  double fRes = 85;      // resonance, Hz
  double qms = 10.6;     // mechanical quality factor
  double qes = 0.63;     // electrical quality factor
  int count = 2;         // speakers in parallel
  double cOut = 0.0022;  // amplifier output capacitor, F
  double rLoad = 4.0;    // nominal load of the terminal path, ohm
  double path = 0.6;     // extra path of the rear wave, m
  double fRear = 170;    // corner of the rear wave's low-pass, Hz
  double cSound = 343;   // speed of sound, m/s
  double levelDb = -0.102669;
  Resonance lpA{2124.77, 0.852794};
  Resonance lpB{7260.48, 3.42733};
  Peak peq[10] = {{30, 1.24591, 2.41124},       {380.241, 3.02511, -2.35275}, {723.805, 0.3, 1.80535},
                  {1298.77, 4.64602, -5.08763}, {2177.18, 6.85603, 4.72527},  {2414.73, 6.27768, 5.998},
                  {3161.51, 3.06041, 9.78171},  {4885.35, 3.16679, 10.7734},  {6641.8, 3.11875, -15},
                  {12322.7, 5.29294, 15}};
};

// Rear-wave delay in seconds, net of the rear low-pass's own delay.
double rearDelay(SpeakerParams const& p);

// The model's analytic response at f Hz.
std::complex<double> acoustic(double f, SpeakerParams const& p);

// Second-order section matching an analog section's squared magnitudes m0, mf, mn at DC, at f0 and at fs/2
// (the matched second-order design). qp is the pole quality factor.
IirSection matchedSection(double f0, double qp, double fs, double m0, double mf, double mn);

IirSection resonantLowPass(Resonance r, double fs);
IirSection peaking(Peak p, double fs);

class Speaker {
 public:
  // design() gives the sections these orders, and the chain runs them at these orders.
  IirSection front;       // section A: third-order front wave
  IirSection lowB, lowC;  // resonant low-passes lpA and lpB, second order
  IirSection peaks[10];   // second order
  IirSection rear;        // first-order low-pass of the rear wave
  double gain = 1;
  std::vector<double> line = std::vector<double>(2, 0.0);  // D + 2 values
  int writePos = 0;
  int delay = 0;    // D, whole samples
  double frac = 0;  // fractional part of the delay

  // Designs every section for rate fs and clears all state.
  void design(double fs, SpeakerParams const& p);
  // Clears every section's state and the delay line.
  void clear() noexcept;

  // One sample: y is the power stage's output in volts; returns front wave minus delayed rear wave.
  double operator()(double y) noexcept {
    double x = front.run<3>(y);
    x = lowB.run<2>(x);
    x = lowC.run<2>(x);
    for (auto& section : peaks) x = section.run<2>(x);
    double const p = x * gain;
    return p - rearTerm(p);
  }

 private:
  double rearTerm(double p) noexcept {
    int const len = delay + 2;
    line[writePos] = rear.run<1>(p);
    int i0 = writePos - delay;
    if (i0 < 0) i0 += len;
    int const i1 = i0 == 0 ? len - 1 : i0 - 1;
    double const s0 = line[i0];
    double const r = s0 + frac * (line[i1] - s0);
    if (++writePos == len) writePos = 0;
    return r;
  }
};

}  // namespace r318
