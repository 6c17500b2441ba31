#pragma once
// acc += c * row over n entries: a column of a port-current matrix added for one current, as the per-sample
// solves do once per port that carries current. Dispatched at run time to the widest registers; no fused
// multiply-add, so every version gives the same bits.

namespace dk {

// [thread-safe] allocation-free
void addScaled(double const* row, double c, double* acc, int n) noexcept;

}  // namespace dk
