#pragma once
// The amplifier's component record: 140 slots of component values and model constants (P0 .. P139).
#include <array>
#include <cstdint>

namespace r318 {

inline constexpr int PARTS_SLOTS = 140;

// Slot numbers that other code reads by name.
enum PartSlot : int {
  P_OPAMP_GAIN = 96,
  P_OPAMP_RO = 97,
  P_CLAMP_RAIL = 98,
  P_CLAMP_INPUT = 99,
  P_CLAMP_REVERB = 100,
  P_TANK_FIRST = 101,
  P_TANK_LAST = 124,
  P_DIODE_IS = 125,
  P_DIODE_NVT = 126,
  P_JFET_IDSS = 127,
  P_JFET_VTO = 128,
  P_JFET_LAMBDA = 129,
  P_SUPPLY = 130,
  P_DRIVE_COIL_R = 64,
  P_LOAD = 139,
};

// The one component set the product uses. P101 (spring count) and P107 (all-pass count) are 32-bit
// integers; they are kept as whole numbers in their slots and read back through Parts::integer.
inline constexpr std::array<double, PARTS_SLOTS> PARTS_DEFAULT = {
    // P0: source resistance of the instrument
    1000,
    // P1-P10: input jack and input stage
    15000,
    47000,
    1000,
    4.7e-8,
    4.7e-11,
    1e6,
    10000,
    1000,
    1e-5,
    2.2e-10,
    // P11-P25: tone-control network and second stage, shared by both channels
    2.7e-9,
    10000,
    1e-6,
    5e-7,
    25000,
    25000,
    1000,
    5.6e-9,
    330000,
    1e-6,
    100000,
    5.6e-10,
    1e-10,
    3300,
    1000,
    // P26-P39: volume/gain pot, bright network, third stages, channel A output
    4.7e-6,
    220,
    25000,
    5.6e-9,
    1e6,
    1e-6,
    220,
    100000,
    1e-10,
    5600,
    4700,
    1000,
    4.7e-6,
    100000,
    // P40-P51: channel B clipper, mute, JFET stage, master volume
    1e-7,
    10000,
    3.3e-10,
    100000,
    500,
    560,
    2.2e-4,
    5600,
    1000,
    4.7e-5,
    1e-6,
    25000,
    // P52: load of the common node "A1"
    100000,
    // P53-P77: reverb send, driver, transducers and recovery
    2200,
    1e-6,
    100000,
    6.8e-11,
    1e-10,
    100000,
    2200,
    2.2e-9,
    1e-5,
    56,
    1e-10,
    28,
    0.024,
    200,
    0.357,
    1e-9,
    100000,
    2.2e-10,
    100000,
    1000,
    1e-6,
    4.7e-6,
    25000,
    2200,
    47000,
    // P78-P90: parametric EQ
    10000,
    50000,
    680,
    50000,
    4700,
    6800,
    1000,
    50000,
    3.3e-8,
    3e-8,
    1e-6,
    10000,
    100000,
    // P91-P95: network in front of the power amplifier
    2200,
    4.7e-9,
    10000,
    1e-6,
    100000,
    // P96-P100: op-amp gain and output resistance, clamp voltages (rails, input op-amp, reverb driver)
    10000,
    100,
    13.5,
    11.0,
    17.0,
    // P101-P124: spring tank, in the order of TankParams
    2,
    0.033,
    0.037,
    0.041,
    2.75,
    4200,
    100,
    0.6,
    6000,
    40,
    120,
    0.25,
    1.2,
    8,
    -0.35,
    16,
    0.08,
    0.019,
    0.03,
    0.1,
    0.038,
    0.001,
    0.02,
    2.0,
    // P125-P129: diode pair Is, nVt; JFET IDSS, Vto, lambda
    2.5e-9,
    0.045,
    0.004,
    -2.0,
    0.02,
    // P130: JFET stage supply
    15.0,
    // P131-P139: power amplifier network, gain, clipping, output capacitor, load
    1.8e6,
    100000,
    10000,
    1e-6,
    105,
    26,
    31,
    0.0022,
    4.0,
};

struct Parts {
  std::array<double, PARTS_SLOTS> p = PARTS_DEFAULT;

  double operator[](int slot) const noexcept { return p[static_cast<std::size_t>(slot)]; }
  double& operator[](int slot) noexcept { return p[static_cast<std::size_t>(slot)]; }
  // An integer slot (P101, P107) read as the 32-bit integer it holds.
  std::int32_t integer(int slot) const noexcept { return static_cast<std::int32_t>(p[static_cast<std::size_t>(slot)]); }
  bool operator==(Parts const&) const = default;
};

}  // namespace r318
