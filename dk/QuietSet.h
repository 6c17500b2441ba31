#pragma once
// The fast engine's record of quiet devices: those whose last evaluation (or check) found them in a zone
// where they carry exactly zero current with an exactly zero Jacobian, so that evaluating them again changes
// nothing. Sized by Runner::set; the per-group lists are scratch for one Newton solve,
// sized once so that copies into a runner of the same shape allocate nothing.
#include "dk/Dev.h"

#include <cstdint>
#include <vector>

namespace dk {

struct QuietSet {
    std::vector<char> quiet;                // per device
    std::vector<double> low, high;          // per device: its quiet interval of the first port's voltage
    std::vector<std::int32_t> activePorts;  // scratch: one group's ports of devices that are not quiet
    std::vector<std::int32_t> activeDevs;   // scratch: those devices
    std::vector<Blk> activeBlocks;          // scratch: their blocks

    // True when v (device k's first port voltage) lies inside its quiet interval; false for NaN.
    bool holds(std::size_t k, double v) const noexcept { return v > low[k] && v < high[k]; }
};

} // namespace dk
