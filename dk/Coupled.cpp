// Per-sample products of a circuit compiled in parts: banded products that read their columns in place, and rows
// routed out; allocation-free.
#include "dk/Coupled.h"

#include "dk/Lanes.h"

#include <algorithm>
#include <cstddef>

namespace dk {
namespace {

using namespace lanes;

// acc += a[0 .. L H) s: one column of a block of H vectors of L lanes.
template <typename V, int L, int H>
[[gnu::always_inline]] inline void addColumn(V (&acc)[H], double const* a, double s) noexcept {
  for (int h = 0; h < H; ++h) acc[h] += loadV<V>(a + L * h) * s;
}

// One block of H vectors of type V (L lanes each) over its runs of the sources. Two accumulators per vector
// take each run's columns in turn, halving the chain of dependent additions. A plain loop per run: with the
// blocks on cache lines it runs the short runs faster than entering each at its length did. Every lane sums its
// row's products in the same order whatever V and H are; the versions with fused multiply-adds round once per
// term instead of twice, so they differ from the baseline version in the last bits only.
template <typename V, int L, int H>
[[gnu::always_inline]] inline void applyBlock(double const* a, Banded::Run const* run, int runs,
                                              double const* const* src, double* dst) noexcept {
  constexpr int W = L * H;
  V even[H] = {};
  V odd[H] = {};
  for (Banded::Run const* const end = run + runs; run != end; ++run) {
    int const cols = run->count;
    double const* s = src[run->source] + run->first;
    int j = 0;
    for (; j + 2 <= cols; j += 2, a += 2 * W) {
      addColumn<V, L, H>(even, a, s[j]);
      addColumn<V, L, H>(odd, a + W, s[j + 1]);
    }
    if (j < cols) {
      addColumn<V, L, H>(even, a, s[j]);
      a += W;
    }
  }
  for (int h = 0; h < H; ++h) storeV(dst + L * h, even[h] + odd[h]);
}

// Blocks of four to sixteen rows, in vectors of eight lanes where the target holds them in one register (Wide)
// and of four elsewhere.
template <bool Wide>
[[gnu::always_inline]] inline void applyBlocks(Banded const& m, double const* const* src, double* dst) noexcept {
  Banded::Run const* run = m.runs.data();
  for (Banded::Block const& k : m.blocks) {
    double const* const a = m.a.data() + k.first;
    switch (k.width) {
      case Banded::HALF:
        applyBlock<V4, 4, 1>(a, run, k.runs, src, dst);
        break;
      case Banded::LANES:
        if constexpr (Wide)
          applyBlock<V8, 8, 1>(a, run, k.runs, src, dst);
        else
          applyBlock<V4, 4, 2>(a, run, k.runs, src, dst);
        break;
      case Banded::LANES + Banded::HALF:
        applyBlock<V4, 4, 3>(a, run, k.runs, src, dst);
        break;
      default:
        if constexpr (Wide)
          applyBlock<V8, 8, 2>(a, run, k.runs, src, dst);
        else
          applyBlock<V4, 4, 4>(a, run, k.runs, src, dst);
        break;
    }
    run += k.runs;
    dst += k.width;
  }
}

// Eight lanes only where the target holds them in one register: elsewhere the compiler splits them and spills
// the accumulators. The AVX2 and AVX-512 versions fuse each multiply-add (this file alone is built to contract).
// Versions chosen at run time, as DK_CLONES does (and with the same exceptions).
#if DK_ONE_VERSION
void applyBanded(Banded const& m, double const* const* src, double* dst) noexcept { applyBlocks<false>(m, src, dst); }
#else
__attribute__((target("default"))) void applyBanded(Banded const& m, double const* const* src, double* dst) noexcept {
  applyBlocks<false>(m, src, dst);
}

__attribute__((target("avx2,fma"))) void applyBanded(Banded const& m, double const* const* src, double* dst) noexcept {
  applyBlocks<false>(m, src, dst);
}

__attribute__((target("avx512f,fma"))) void applyBanded(Banded const& m, double const* const* src,
                                                        double* dst) noexcept {
  applyBlocks<true>(m, src, dst);
}
#endif

}  // namespace

// Each block keeps of every span only the columns from its first to its last that are not zero in its rows. Two
// neighbouring slices that keep the same columns (a part taller than eight rows, most often) share one taller
// block: their runs are then read once.
void Banded::append(Mat const& m, Spans const& spans, Mat const* mask) {
  constexpr std::size_t LINE = CACHE_LINE / sizeof(double);
  std::vector<std::int32_t> lastKept;  // the columns of the block appended last, while it may still grow
  int lastFrom = 0;                    // its first row of m
  for (int r0 = 0; r0 < m.rows;) {
    std::int32_t const width = m.rows - r0 <= HALF ? HALF : LANES;
    int const r1 = std::min(m.rows, r0 + width);
    auto zeroColumn = [&](int j) {
      for (int r = r0; r < r1; ++r)
        if (m(r, j) != 0.0 || (mask != nullptr && (*mask)(r, j) != 0.0)) return false;
      return true;
    };
    std::vector<Run> found;
    std::vector<std::int32_t> kept;  // columns of m the block stores
    int from = 0;
    for (std::size_t k = 0; k < spans.size(); ++k) {
      int lo = from, hi = from + spans[k].count;
      while (lo < hi && zeroColumn(lo)) ++lo;
      while (hi > lo && zeroColumn(hi - 1)) --hi;
      if (hi > lo) found.push_back({std::int32_t(k), spans[k].first + (lo - from), hi - lo});
      for (int j = lo; j < hi; ++j) kept.push_back(j);
      from += spans[k].count;
    }
    int first = r0;
    if (r0 > 0 && blocks.back().width == LANES && kept == lastKept) {
      first = lastFrom;  // the block above grows by these rows
      height -= blocks.back().width;
      a.resize(a.size() - std::size_t(blocks.back().width) * kept.size());
      blocks.back().width += width;
    } else {
      runs.insert(runs.end(), found.begin(), found.end());
      a.resize((a.size() + LINE - 1) / LINE * LINE, 0.0);
      blocks.push_back({std::int32_t(found.size()), width, std::int32_t(a.size())});
    }
    std::int32_t const rows = blocks.back().width;
    std::size_t const at = a.size();
    a.resize(at + std::size_t(rows) * kept.size(), 0.0);
    for (int r = first; r < r1; ++r)
      for (std::size_t c = 0; c < kept.size(); ++c)
        a[at + c * std::size_t(rows) + std::size_t(r - first)] = m(r, kept[c]);
    height += rows;
    lastKept = std::move(kept);
    lastFrom = first;
    r0 += width;
  }
}

bool Banded::rewrite(Mat const& m, Spans const& spans, std::int32_t block, std::int32_t run) noexcept {
  std::int32_t offset[SOURCES];  // m's first column of every span
  std::int32_t from = 0;
  for (int k = 0; k < SOURCES; ++k) {
    offset[k] = from;
    from += spans[std::size_t(k)].count;
  }
  bool fits = true;
  for (int r0 = 0; r0 < m.rows; ++block) {
    Block const& b = blocks[std::size_t(block)];
    int const r1 = std::min(m.rows, r0 + b.width);
    double* col = a.data() + b.first;
    int next = 0;  // m's first column not yet passed
    for (int q = run; q < run + b.runs; ++q) {
      Run const& u = runs[std::size_t(q)];
      int const j0 = offset[u.source] + u.first - spans[std::size_t(u.source)].first;
      for (int r = r0; r < r1; ++r)
        for (int j = next; j < j0; ++j) fits &= m(r, j) == 0.0;
      for (int j = j0; j < j0 + u.count; ++j, col += b.width)
        for (int r = r0; r < r1; ++r) col[r - r0] = m(r, j);
      next = j0 + u.count;
    }
    for (int r = r0; r < r1; ++r)
      for (int j = next; j < m.cols; ++j) fits &= m(r, j) == 0.0;
    run += b.runs;
    r0 = r1;
  }
  return fits;
}

void Banded::apply(Sources const& src, double* dst) const noexcept {
  if (kernel != nullptr)
    kernel(*this, src.data(), dst);
  else
    applyBanded(*this, src.data(), dst);
}

namespace {

template <class Target, class Offers>
void attachFirst(Target& target, Offers const& offers) noexcept {
  target.kernel = nullptr;
  for (auto const& k : offers)
    if (k.fits(target)) {
      target.kernel = k.kernel;
      return;
    }
}

}  // namespace

void Coupled::attach(ShapedKernels const& kernels) noexcept {
  for (Banded* m : {&pre, &DQ, &Q, &post}) attachFirst(*m, kernels.products);
  for (Route* r : {&preP, &preW, &postX, &postY}) attachFirst(*r, kernels.routes);
}

void Coupled::fit(Scratch& s) const {
  s.preOut.assign(std::size_t(pre.rows()), 0.0);
  s.w0.assign(std::size_t(nw), 0.0);
  s.dqOut.assign(std::size_t(std::max(DQ.rows(), np)), 0.0);
  s.q.assign(std::size_t(std::max(Q.rows(), nw)), 0.0);
  s.postOut.assign(std::size_t(post.rows()), 0.0);
}

// [pd_s; w0_s] = Pre_s [x_s; u_s];  p = pd + DQ w0
void Coupled::statePart(double const* x, double const* u, double* p, Scratch& s) const noexcept {
  pre.apply({x, u, x, x}, s.preOut.data());
  preP.run(s.preOut.data(), p);
  preW.run(s.preOut.data(), s.w0.data());
  double const* w0 = s.w0.data();
  DQ.apply({w0, w0, w0, w0}, s.dqOut.data());
  for (int k = 0; k < np; ++k) p[k] += s.dqOut[std::size_t(k)];
}

// q = Q w0 + QW i;  [x'_s; y_s] = Post_s [x_s; u_s; i_s; q_s]
void Coupled::finish(double const* x, double const* u, double const* i, double* xNext, double* y,
                     Scratch& s) const noexcept {
  double const* w0 = s.w0.data();
  double* q = s.q.data();
  Q.apply({w0, i, w0, w0}, q);
  post.apply({x, u, i, q}, s.postOut.data());
  postX.run(s.postOut.data(), xNext);
  postY.run(s.postOut.data(), y);
}

}  // namespace dk
