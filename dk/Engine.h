#pragma once
// Which arithmetic a Runner uses per sample. Both solve the same equations; their outputs differ by rounding
// and by where the Newton iterations stop within their tolerance.
#include <cstdint>

namespace dk {

enum class Engine : std::uint8_t {
  reference,  // every transfer matrix in full, every device evaluated, stage groups swept as compiled
  fast,       // quiet devices left out of the Newton solves; its owners also compile the circuit in parts
};

}  // namespace dk
