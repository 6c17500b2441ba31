#pragma once
// Banded products and routes whose shape (block widths and runs; runs of copies) is known when the program is
// built: every block, run and copy unrolled, so that they take no branch at all, where the general loops lose
// time at the end of each of their short runs. A product's arithmetic is applyBanded's, term for term and in the
// same order (two accumulators taking each run's columns in turn), and the version for a machine is the one
// applyBanded would take there, so both give the same bits. A file that instantiates the products must be built
// as Coupled.cpp is (multiply-adds contracted).
#include "dk/Coupled.h"
#include "dk/Lanes.h"

#include <utility>

namespace dk::shape {

using lanes::loadV;
using lanes::storeV;

template <int Source, int First, int Count>
struct Run {
  static constexpr int source = Source, first = First, count = Count;
};

template <int Width, class... Runs>
struct Block {
  static constexpr int width = Width;
};

template <class... Blocks>
struct Shape {};

// Column J of a run: even columns to the first accumulators, odd ones to the second, as applyBlock does.
template <typename V, int L, int H, int J>
[[gnu::always_inline]] inline void column(V (&even)[H], V (&odd)[H], double const* a, double s) noexcept {
  for (int h = 0; h < H; ++h) {
    if constexpr (J % 2 == 0)
      even[h] += loadV<V>(a + J * L * H + L * h) * s;
    else
      odd[h] += loadV<V>(a + J * L * H + L * h) * s;
  }
}

template <typename V, int L, int H, class R, int... J>
[[gnu::always_inline]] inline void run(V (&even)[H], V (&odd)[H], double const*& a, double const* const* src,
                                       std::integer_sequence<int, J...>) noexcept {
  double const* s = src[R::source] + R::first;
  (column<V, L, H, J>(even, odd, a, s[J]), ...);
  a += R::count * L * H;
}

template <typename V, int L, int H, class... Runs>
[[gnu::always_inline]] inline void block(double const* a, double const* const* src, double* dst) noexcept {
  V even[H] = {};
  V odd[H] = {};
  (run<V, L, H, Runs>(even, odd, a, src, std::make_integer_sequence<int, Runs::count>{}), ...);
  for (int h = 0; h < H; ++h) storeV(dst + L * h, even[h] + odd[h]);
}

// The vector shape of a block, as applyBlocks chooses it.
template <bool Wide, int Width, class... Runs>
[[gnu::always_inline]] inline void blockOf(Block<Width, Runs...>, double const* a, double const* const* src,
                                           double* dst) noexcept {
  using namespace lanes;
  if constexpr (Width == Banded::HALF)
    block<V4, 4, 1, Runs...>(a, src, dst);
  else if constexpr (Width == Banded::LANES && Wide)
    block<V8, 8, 1, Runs...>(a, src, dst);
  else if constexpr (Width == Banded::LANES)
    block<V4, 4, 2, Runs...>(a, src, dst);
  else if constexpr (Width == Banded::LANES + Banded::HALF)
    block<V4, 4, 3, Runs...>(a, src, dst);
  else if constexpr (Wide)
    block<V8, 8, 2, Runs...>(a, src, dst);
  else
    block<V4, 4, 4, Runs...>(a, src, dst);
}

template <bool Wide, class... Blocks>
[[gnu::always_inline]] inline void apply(Shape<Blocks...>, [[maybe_unused]] Banded const& m,
                                         [[maybe_unused]] double const* const* src,
                                         [[maybe_unused]] double* dst) noexcept {
  Banded::Block const* k = m.blocks.data();
  ((blockOf<Wide>(Blocks{}, m.a.data() + k->first, src, dst), dst += Blocks::width, ++k), ...);
}

// Whether a block, and then all of m, has exactly the widths and runs of the shape.
template <int Width, class... Runs>
bool sameBlock(Block<Width, Runs...>, Banded::Block const& k, Banded::Run const* r) noexcept {
  if (k.width != Width || k.runs != int(sizeof...(Runs))) return false;
  bool same = true;
  ((same = same && r->source == Runs::source && r->first == Runs::first && r->count == Runs::count, ++r), ...);
  return same;
}

template <class... Blocks>
bool matches(Shape<Blocks...>, Banded const& m) noexcept {
  if (m.blocks.size() != sizeof...(Blocks)) return false;
  Banded::Block const* k = m.blocks.data();
  Banded::Run const* r = m.runs.data();
  bool same = true;
  ((same = same && sameBlock(Blocks{}, *k, r), r += k->runs, ++k), ...);
  return same;
}

// The kernel of shape S for this machine: the same choice as applyBanded's versions (see Coupled.cpp).
template <class S>
void portable(Banded const& m, double const* const* src, double* dst) noexcept {
  apply<false>(S{}, m, src, dst);
}

#if DK_ONE_VERSION
template <class S>
Banded::Kernel kernelFor() noexcept {
  return &portable<S>;
}
#else
template <class S>
__attribute__((target("avx2,fma"))) void avx2(Banded const& m, double const* const* src, double* dst) noexcept {
  apply<false>(S{}, m, src, dst);
}

template <class S>
__attribute__((target("avx512f,fma"))) void avx512(Banded const& m, double const* const* src, double* dst) noexcept {
  apply<true>(S{}, m, src, dst);
}

template <class S>
Banded::Kernel kernelFor() noexcept {
  bool const fma = __builtin_cpu_supports("fma");
  if (fma && __builtin_cpu_supports("avx512f")) return &avx512<S>;
  if (fma && __builtin_cpu_supports("avx2")) return &avx2<S>;
  return &portable<S>;
}
#endif

// Shape S's kernel, offered to the compiler for every product of that shape.
template <class S>
ShapedKernels::Product shapedProduct() noexcept {
  return {[](Banded const& m) noexcept { return matches(S{}, m); }, kernelFor<S>()};
}

// A route's shape: its copies grouped into runs of consecutive entries, Count values from From on to To on.
template <int From, int To, int Count>
struct Copy {
  static constexpr int from = From, to = To, count = Count;
};

template <class... Copies>
struct Moves {};

template <class... Copies>
void move(double const* __restrict src, double* __restrict dst) noexcept {
  [[maybe_unused]] auto copy = [&]<class C>(C) {
    for (int j = 0; j < C::count; ++j) dst[C::to + j] = src[C::from + j];
  };
  (copy(Copies{}), ...);
}

// True when r's copies form exactly these runs, in this order.
template <class... Copies>
bool matches(Moves<Copies...>, Route const& r) noexcept {
  std::size_t k = 0;
  bool same = true;
  [[maybe_unused]] auto run = [&]<class C>(C) {
    for (int j = 0; j < C::count && same; ++j, ++k)
      same = k < r.from.size() && r.from[k] == C::from + j && r.to[k] == C::to + j;
  };
  (run(Copies{}), ...);
  return same && k == r.from.size();
}

template <class... Copies>
ShapedKernels::Moves shapedRoute(Moves<Copies...>) noexcept {
  return {[](Route const& r) noexcept { return matches(Moves<Copies...>{}, r); }, &move<Copies...>};
}

}  // namespace dk::shape
