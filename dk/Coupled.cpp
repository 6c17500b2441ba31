// Per-sample products of a circuit compiled in parts: gather, one banded product, scatter; allocation-free.
#include "dk/Coupled.h"

#include "dk/Lanes.h"

#include <algorithm>
#include <cstddef>

namespace dk {
namespace {

using namespace lanes;

// One block of W rows over cols columns of s. Two accumulators, over even and odd columns, halve the chain of
// dependent additions.
template <int W, typename V, V (*load)(double const*), void (*store)(double*, V)>
[[gnu::always_inline]] inline void applyBlock(double const* a, double const* s, int cols, double* dst) noexcept
{
    int const pairs = cols & ~1;
    V even = {};
    V odd = {};
    for (int j = 0; j < pairs; j += 2) {
        even += load(a + W * j) * s[j];
        odd += load(a + W * j + W) * s[j + 1];
    }
    if (pairs < cols)
        even += load(a + W * pairs) * s[pairs];
    store(dst, even + odd);
}

DK_CLONES void applyBanded(Banded::Block const* blocks, int nb, double const* a, double const* src,
                           double* dst) noexcept
{
    for (int b = 0; b < nb; ++b) {
        Banded::Block const& k = blocks[b];
        if (k.width == Banded::LANES)
            applyBlock<Banded::LANES, V8, load8, store8>(a, src + k.first, k.count, dst);
        else
            applyBlock<Banded::HALF, V4, load4, store4>(a, src + k.first, k.count, dst);
        a += std::ptrdiff_t(k.width) * k.count;
        dst += k.width;
    }
}

} // namespace

void Banded::append(Mat const& m, std::int32_t first)
{
    for (int r0 = 0; r0 < m.rows;) {
        std::int32_t const width = m.rows - r0 <= HALF ? HALF : LANES;
        blocks.push_back({first, m.cols, width});
        std::size_t const at = a.size();
        a.resize(at + std::size_t(width) * std::size_t(m.cols), 0.0);
        for (int r = r0; r < std::min(m.rows, r0 + width); ++r)
            for (int j = 0; j < m.cols; ++j)
                a[at + std::size_t(j) * std::size_t(width) + std::size_t(r - r0)] = m(r, j);
        r0 += width;
        height += width;
    }
}

void Banded::apply(double const* src, double* dst) const noexcept
{
    applyBanded(blocks.data(), int(blocks.size()), a.data(), src, dst);
}

void Coupled::fit(Scratch& s) const
{
    s.preIn.assign(std::size_t(preColumns), 0.0);
    s.preOut.assign(std::size_t(pre.rows()), 0.0);
    s.w0.assign(std::size_t(nw), 0.0);
    s.q0.assign(std::size_t(std::max(Q.rows(), nw)), 0.0);
    s.dqOut.assign(std::size_t(std::max(DQ.rows(), np)), 0.0);
    s.q.assign(std::size_t(nw), 0.0);
    s.postIn.assign(std::size_t(postColumns), 0.0);
    s.postOut.assign(std::size_t(post.rows()), 0.0);
}

// [pd_s; w0_s] = Pre_s [x_s; u_s];  q0 = Q w0;  p = pd + DQ w0
void Coupled::statePart(double const* x, double const* u, double* p, Scratch& s) const noexcept
{
    preX.run(x, s.preIn.data());
    preU.run(u, s.preIn.data());
    pre.apply(s.preIn.data(), s.preOut.data());
    preP.run(s.preOut.data(), p);
    preW.run(s.preOut.data(), s.w0.data());
    DQ.apply(s.w0.data(), s.dqOut.data());
    Q.apply(s.w0.data(), s.q0.data());
    for (int k = 0; k < np; ++k)
        p[k] += s.dqOut[std::size_t(k)];
}

// q = q0 + QW i, skipping ports without current (quiet devices, most of the time);  [vx_s; y_s] = Post_s [x_s; u_s; i_s; q_s]
void Coupled::finish(double const* x, double const* u, double const* i, double* vx, double* y,
                     Scratch& s) const noexcept
{
    double* q = s.q.data();
    std::copy(s.q0.data(), s.q0.data() + nw, q);
    for (int k = 0; k < np; ++k) {
        if (i[k] == 0.0)
            continue;
        double const* share = QWT.row(k);
        for (int t = 0; t < nw; ++t)
            q[t] += share[t] * i[k];
    }
    double* in = s.postIn.data();
    postX.run(x, in);
    postU.run(u, in);
    postI.run(i, in);
    postQ.run(q, in);
    post.apply(in, s.postOut.data());
    postVx.run(s.postOut.data(), vx);
    postY.run(s.postOut.data(), y);
}

} // namespace dk
