#pragma once
// One runnable amplifier circuit at one sample rate: component record, current setting, netlist, compiled
// solver state, the devices' parameter blocks, and the spring tank coupled to the circuit.
// init / apply / settle allocate (build and compile); glide (fast engine) and step are allocation-free.
#include "amp/Circuit.h"
#include "amp/Parts.h"
#include "amp/Setting.h"
#include "amp/SpringTank.h"
#include "dk/Compiler.h"
#include "dk/CoupledCompiler.h"
#include "dk/Net.h"
#include "dk/Runner.h"

#include <atomic>

namespace r318 {

struct Core {
  double rate = 0;  // circuit rate: host rate × oversampling factor
  Parts parts;
  Setting setting;  // the setting the circuit is built for
  dk::Net net;      // the netlist last built, the one compiled
  dk::Runner runner;
  Built built;                           // owns the devices' parameter blocks
  double drainRef = 0;                   // JFET drain voltage at the operating point (V)
  Tank tank;                             // tankOut and backEmf feed circuit inputs 2 and 3 one sample later
  dk::Compiler compiler;                 // the reference engine's: the circuit at once
  dk::CoupledCompiler stageCompiler;     // the fast engine's: the circuit stage by stage
  dk::Engine engine = dk::Engine::fast;  // the solver's arithmetic; the reference engine serves comparisons

  static constexpr double MAX_NEWTON_STEP = 8.0;  // volts
  static constexpr int ABORT_CHECK_EVERY = 2048;  // samples

  Core() = default;
  Core(Core const& o);             // deep copy; devices re-pointed at this core's blocks
  Core& operator=(Core const& o);  // likewise
  ~Core() = default;

  // Builds, compiles and installs the circuit for `rate`, designs the tank and presets the operating point.
  void init(double rate, Parts const& parts, Setting const& setting, dk::Engine engine = dk::Engine::fast);
  // Rebuilds and recompiles for a new setting, keeping the circuit's state.
  void apply(Setting const& setting);
  // Moves the knobs to those of `setting` without rebuilding: the fast engine gives the compiled circuit the knob
  // resistors' new values in place and allocates nothing [audio-thread]. The reference engine, and a setting
  // whose switches differ, rebuild as apply does.
  void glide(Setting const& setting);
  // The state of `from` (the same circuit settled, possibly with other knobs or switches) in this core's circuit:
  // capacitor and winding histories, port voltages and currents, the tank. After a numerical blow-up, the settled
  // operating point without a copy or a rebuild. Allocates nothing; false (nothing changed) when the two
  // circuits' sizes differ.
  bool restoreState(Core const& from) noexcept;
  // Runs `seconds` of silence, then one more sample that sets drainRef. abort may be null.
  void settle(double seconds, std::atomic<bool> const* abort);

  // One circuit sample: engine step with inputs (x, supply, tankOut, backEmf) into out[CIRCUIT_OUTPUTS],
  // then the tank driven by the drive coil current out[7] / P64.
  void step(double x, double* out) noexcept;

 private:
  void repointDevices() noexcept;
  void designTank();
  void presetOperatingPoint();
};

}  // namespace r318
