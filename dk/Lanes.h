#pragma once
// Fixed-width vector types for the engine's products, and the clones that dispatch them at run time. Included
// only by the engine's kernel files; the types never cross a file's interface.
#include <cstring>

// The vector types stay inside the files that include this header; their ABI note does not concern callers.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace dk::lanes {

// Lane-wise partial sums in fixed-width vector types. Where the target lacks the width the compiler splits
// each operation into narrower halves; the lanes and the order of the final reduction are the same in every
// variant, so the AVX-512, AVX2 and baseline clones agree bit for bit.
using V4 = double __attribute__((vector_size(32)));
using V8 = double __attribute__((vector_size(64)));

// Any of the vector types from or to memory at any alignment.
template <typename V>
[[gnu::always_inline]] inline V loadV(double const* p) noexcept {
  V r;
  std::memcpy(&r, p, sizeof r);
  return r;
}

template <typename V>
[[gnu::always_inline]] inline void storeV(double* p, V v) noexcept {
  std::memcpy(p, &v, sizeof v);
}

[[gnu::always_inline]] inline V4 load4(double const* p) noexcept {
  V4 r;
  std::memcpy(&r, p, sizeof r);
  return r;
}

[[gnu::always_inline]] inline V8 load8(double const* p) noexcept {
  V8 r;
  std::memcpy(&r, p, sizeof r);
  return r;
}

[[gnu::always_inline]] inline void store8(double* p, V8 v) noexcept { std::memcpy(p, &v, sizeof v); }

[[gnu::always_inline]] inline double reduce(V4 a) noexcept { return (a[0] + a[1]) + (a[2] + a[3]); }
[[gnu::always_inline]] inline double reduce(V8 a) noexcept {
  return ((a[0] + a[4]) + (a[1] + a[5])) + ((a[2] + a[6]) + (a[3] + a[7]));
}

}  // namespace dk::lanes

// Run-time dispatch resolves through an ifunc before main; ThreadSanitizer's runtime is not ready that early, so
// its builds keep the portable version alone. clang (the fuzzing build) refuses the wide vector helpers inside
// clones, so it keeps the portable version too.
// DK_ONE_VERSION says so for every file that picks versions by the machine, by clones or by hand.
#if defined(__SANITIZE_THREAD__) || defined(__clang__)
#define DK_ONE_VERSION 1
#define DK_CLONES
#else
#define DK_ONE_VERSION 0
#define DK_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#endif
