#pragma once
// Netlist and partition -> a system compiled in parts (Coupled.h). Each part keeps its own Compiler, so that a
// recompile after resistor changes updates each part by rank-one steps as a whole compile would.
#include "dk/Compiler.h"
#include "dk/Coupled.h"
#include "dk/Net.h"
#include "dk/Partition.h"
#include "dk/Sys.h"

#include <cstdint>
#include <vector>

namespace dk {

struct CoupledCompiler {
    std::vector<Compiler> parts;
    ShapedKernels kernels;   // specialised products and routes the compiled system takes where they fit

    // A system with ready false when the partition does not cover net, an output's nodes meet in no part, a
    // part's nodal matrix or the interface system is singular.
    Sys compile(Net const& net, Partition const& partition, double rate);
    std::uint64_t fullCompiles() const noexcept;
    std::uint64_t rankOneCompiles() const noexcept;
};

} // namespace dk
