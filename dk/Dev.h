#pragma once
// A nonlinear device attached to a run of consecutive ports of a netlist.
#include <array>
#include <cstdint>

namespace dk {

struct Dev {
  std::int32_t kind = 0;            // model selector, read only by the device function
  std::int32_t firstPort = 0;       // index in Net::ports of the first port
  std::int32_t nPorts = 0;          // 1 to 4
  double const* params = nullptr;   // parameter block, owned by the caller
  bool integrate = false;           // the solver maintains the integrator block below
  double integral = 0.0;            // trapezoidal integral of the first port's voltage (V s)
  double vLast = 0.0;               // first port's voltage at the previous sample
  double halfT = 0.0;               // T / 2, written by Runner::set
  std::int32_t nClip = 0;           // clipped integrators in use, 0 to 8
  std::array<double, 8> clip{};     // clipped integrator states
  std::array<double, 8> clipMax{};  // clip[k] stays within -clipMax[k] .. +clipMax[k]
  // Antiderivative antialiasing of a one-port device (Runner::average): its current is averaged over the sample.
  bool averaged = false;
  struct Previous {
    bool valid = false;  // false after an install without a history: that sample takes its current as solved
    double v = 0.0, i = 0.0, F = 0.0;  // the port's voltage, current and the law's antiderivative there (NaN:
                                       // not taken yet)
  };
  Previous previous;  // at the previous sample
};

// One device's run of ports inside a group.
struct Blk {
  std::int32_t firstPort = 0;
  std::int32_t nPorts = 0;
};

// Device function: (device, its port voltages, its port currents out, its nPorts x nPorts Jacobian out,
// row-major dI_r/dV_c). Must not allocate or keep state.
using DevFn = void (*)(Dev const& dev, double const* v, double* i, double* jac);

// Companion of a device function for the averaged one-port devices: at port voltage v its current i, the slope
// g = di/dv and the antiderivative F of its law (dF/dv = i, F(0) = 0).
using DevAntiderivativeFn = void (*)(Dev const& dev, double v, double& i, double& g, double& F);

}  // namespace dk

namespace dk {

// Optional companion of a device function: the open interval (low, high) of the first port's voltage inside
// which the device carries exactly zero current with an exactly zero Jacobian (a clamp far inside its rails), or
// a current so small that the circuit may neglect it, so that the solver may skip evaluating it there and count
// its current as zero; false for a device without one. Asked once per install, so that a sample only compares.
using DevQuietFn = bool (*)(Dev const& dev, double& low, double& high);

}  // namespace dk
