#pragma once
// The device function through which the circuit engine evaluates every nonlinear device of the amplifier.
#include "dk/Dev.h"

#include <cstdint>

namespace r318 {

// Device kinds. Kinds 0, 3 and 4 share one law and differ in their clamp voltage; any other kind is a JFET.
enum DevKind : std::int32_t {
  KIND_CLAMP_RAIL = 0,    // op-amps of the channels, EQ and reverb recovery; params {Vk}
  KIND_DIODE_PAIR = 1,    // params {Is, nVt}
  KIND_JFET = 2,          // ports (vgs, vds); params {IDSS, Vto, lambda}
  KIND_CLAMP_INPUT = 3,   // input op-amp
  KIND_CLAMP_REVERB = 4,  // reverb driver op-amp
};

// Currents i (one per port, from the port's first node to its second) and Jacobian jac (ports × ports,
// row-major) at port voltages v. Stateless, allocation-free.
void devFn(dk::Dev const& dev, double const* v, double* i, double* jac) noexcept;
// The same laws for the fast engine, the diode pair's two exponentials from one (within an ulp of devFn).
void devFnFast(dk::Dev const& dev, double const* v, double* i, double* jac) noexcept;

// Current, slope and antiderivative of an averaged one-port device's law (the clipper's diode pair) at port voltage v.
void devAntiderivative(dk::Dev const& dev, double v, double& i, double& g, double& F) noexcept;

// The interval (low, high) of the port voltage where devFn gives exactly zero current and Jacobian (a clamp well
// inside its rails), or where a diode pair's current stays within the negligible current its parameters give
// (the protection diodes'; the clipper's is none). The JFET always conducts a little, so it has none (false).
bool devQuiet(dk::Dev const& dev, double& low, double& high) noexcept;

}  // namespace r318
