#pragma once
// Which arithmetic a Runner uses per sample.
#include <cstdint>

namespace dk {

enum class Engine : std::uint8_t {
    reference,  // every transfer matrix in full, every device evaluated, stage groups swept as compiled
    fast,       // lean products over the parts that reach the outputs, quiet devices left out of the Newton solves
};

} // namespace dk
