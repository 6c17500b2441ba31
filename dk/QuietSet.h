#pragma once
// The fast engine's record of quiet devices: those whose last evaluation (or check) found them in a zone
// where they carry no current with no Jacobian (exactly, or within what the device's law lets the circuit
// neglect: their current then counts as zero), so that evaluating them again changes nothing. Sized by
// Runner::set; the lists are scratch for one sample, rebuilt when a device changes sides, and sized once so that
// copies into a runner of the same shape allocate nothing.
#include "dk/Dev.h"

#include <cstdint>
#include <vector>

namespace dk {

struct QuietSet {
  std::vector<char> quiet;                // per device
  std::vector<double> low, high;          // per device: its quiet interval of the first port's voltage
  std::vector<std::int32_t> activePorts;  // scratch: ports of devices that are not quiet, group after group
  std::vector<std::int32_t> activeDevs;   // scratch: those devices
  std::vector<Blk> activeBlocks;          // scratch: their blocks
  std::vector<std::int32_t> portsFrom;    // scratch: group g's ports are activePorts[portsFrom[g] .. portsFrom[g + 1])
  std::vector<std::int32_t> devsFrom;     // scratch: its devices and blocks likewise
  struct Quiet {
    std::int32_t dev = 0, firstPort = 0;
    double low = 0, high = 0;
  };
  std::vector<Quiet> quietDevs;  // scratch: the quiet devices, the first quietCount entries
  std::int32_t quietCount = 0;
  std::vector<std::int32_t> quietPorts;  // scratch: their ports, the first quietPortCount entries
  std::int32_t quietPortCount = 0;
  std::vector<std::int32_t> busyGroups;  // scratch: the groups with devices that are not quiet, the first busyCount
  std::int32_t busyCount = 0;
  std::vector<char> unsolved;  // scratch, per busy group: not known to be within tol
  bool listed = false;         // the lists above follow quiet

  // True when v (device k's first port voltage) lies inside its quiet interval; false for NaN.
  bool holds(std::size_t k, double v) const noexcept { return v > low[k] && v < high[k]; }
};

}  // namespace dk
