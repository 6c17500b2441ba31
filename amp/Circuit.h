#pragma once
// The amplifier's schematic as one netlist of the circuit engine, for one component set and one setting.
#include "amp/Parts.h"
#include "amp/Setting.h"
#include "dk/Dev.h"
#include "dk/Net.h"
#include "dk/Partition.h"

#include <cstdint>
#include <vector>

namespace r318 {

// Stage groups of the devices: the solver's partition into blocks that it solves separately first.
enum StageGroup : std::int32_t {
  GROUP_INPUT = 0,
  GROUP_CHANNEL_A = 1,
  GROUP_CHANNEL_B = 2,
  GROUP_EQ = 3,
  GROUP_REVERB = 4
};

// Circuit inputs by number.
enum CircuitInput : int { IN_INSTRUMENT = 0, IN_SUPPLY = 1, IN_PICKUP = 2, IN_BACK_EMF = 3 };

// Circuit outputs by index.
enum CircuitOutput : int {
  OUT_POWER_IN = 0,    // V("g")
  OUT_INPUT = 1,       // V("a1")
  OUT_A_SECOND = 2,    // V("a2a")
  OUT_A_THIRD = 3,     // V("a3")
  OUT_CLIPPER = 4,     // V("X")
  OUT_DRAIN = 5,       // V("D")
  OUT_EQ = 6,          // V("v2")
  OUT_DRIVE_COIL = 7,  // V("Dt") - V("Lt"): drive current × P64
  CIRCUIT_OUTPUTS = 8,
};

// The resistors that the knobs set: both legs of a pot (its upper leg first), or one variable resistor.
enum KnobResistor : int {
  KR_TREBLE_A_TOP,
  KR_TREBLE_A_BOTTOM,
  KR_BASS_A,
  KR_MIDDLE_A,  // a tone stack, in this order
  KR_VOLUME_A_TOP,
  KR_VOLUME_A_BOTTOM,
  KR_TREBLE_B_TOP,
  KR_TREBLE_B_BOTTOM,
  KR_BASS_B,
  KR_MIDDLE_B,
  KR_GAIN_B_TOP,
  KR_GAIN_B_BOTTOM,
  KR_MASTER_B_TOP,
  KR_MASTER_B_BOTTOM,
  KR_EQ_LEVEL_LOW,
  KR_EQ_LEVEL_HIGH,  // from the first summing node to the wiper, from the wiper to the second
  KR_EQ_FREQ_FIRST,
  KR_EQ_FREQ_SECOND,  // the two integrators' input resistors
  KR_EQ_Q_TOP,
  KR_EQ_Q_BOTTOM,
  KR_REVERB_TOP,
  KR_REVERB_BOTTOM,
  KNOB_RESISTORS,
};

// The builder's output. Every Dev points at a parameter block inside the same record; copies re-point.
struct Built {
  dk::Net net;
  std::vector<dk::Dev> devs;
  std::vector<std::int32_t> groups;  // stage group of every device
  dk::Partition stages;              // the elements of every stage, for compiling the circuit in parts
  double clampRail = 0;
  double clampInput = 0;
  double clampReverb = 0;
  double diode[3] = {0, 0, 0};       // Is, nVt, and a current the fast engine may neglect (none for the clipper)
  double protection[3] = {0, 0, 0};  // the same for the protection diodes across the input op-amp's inputs
  double jfet[3] = {0, 0, 0};        // IDSS, Vto, lambda
  std::int32_t jfetPort = 0;
  std::int32_t protectionPort = -1;                                                   // the protection diodes' port
  std::vector<std::int32_t> knobRes = std::vector<std::int32_t>(KNOB_RESISTORS, -1);  // index in net.res of each

  Built() = default;
  Built(Built const& o);
  Built& operator=(Built const& o);

  // The parameter block for a device: by its kind, the protection diodes their own.
  double const* block(dk::Dev const& d) const noexcept;
  // Points every device of `devs` at this record's block for it.
  void repoint(std::vector<dk::Dev>& devs) const noexcept;
};

// Writes the complete netlist into `out`, which must be default-constructed.
void buildInto(Built& out, Parts const& parts, Setting const& setting);

// The values of the knob resistors for a setting, into ohms[KNOB_RESISTORS]. Allocation-free.
void knobResistances(Parts const& parts, Setting const& setting, double* ohms) noexcept;

// Centre frequency of the EQ band for the frequency knob x (0..1), from its five breakpoints.
double eqCentre(double x) noexcept;

}  // namespace r318
