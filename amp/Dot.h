#pragma once
// Dot product in eight interleaved partial sums. The filters' sums then take an eighth of the dependent
// additions and no longer hold up the circuit's next sample; the result differs from a sum in tap order in
// the last bits only.
#include <cstring>
#include <type_traits>

// The vector type stays inside this header's inline function; its ABI note does not concern callers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace r318 {

// Σ a[k] · b[k] for k = 0 … n − 1; n is an int or, for a length known when compiling, a
// std::integral_constant, which unrolls the loops completely (no loop exits to mispredict).
template <class Count>
inline double dotOf(double const* a, double const* b, Count n) noexcept {
  using V4 = double __attribute__((vector_size(32)));
  auto load = [](double const* p) {
    V4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  int const count = n;
  V4 s0 = {}, s1 = {};
  int k = 0;
#pragma GCC unroll 16
  for (; k + 8 <= count; k += 8) {
    s0 += load(a + k) * load(b + k);
    s1 += load(a + k + 4) * load(b + k + 4);
  }
  double rest = 0;
#pragma GCC unroll 8
  for (; k < count; ++k) rest += a[k] * b[k];
  V4 const s = s0 + s1;
  return ((s[0] + s[1]) + (s[2] + s[3])) + rest;
}

inline double dot(double const* a, double const* b, int n) noexcept { return dotOf(a, b, n); }

template <int N>
inline double dot(double const* a, double const* b) noexcept {
  return dotOf(a, b, std::integral_constant<int, N>{});
}

}  // namespace r318

#pragma GCC diagnostic pop
