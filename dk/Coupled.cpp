// Per-sample products of a circuit compiled in parts. Every part gathers its columns into one contiguous
// buffer, runs one dense product, and scatters its rows; allocation-free.
#include "dk/Coupled.h"

#include "dk/Lanes.h"

#include <algorithm>
#include <cstddef>

namespace dk {
namespace {

using namespace lanes;

// Two accumulators per block of rows, over even and odd columns, halve the chain of dependent additions.
DK_CLONES void applyColumns(double const* a, int blocks, int cols, double const* src, double* dst) noexcept
{
    int const pairs = cols & ~1;
    for (int b = 0; b < blocks; ++b, a += std::ptrdiff_t(8) * cols, dst += 8) {
        V8 even = {0, 0, 0, 0, 0, 0, 0, 0};
        V8 odd = {0, 0, 0, 0, 0, 0, 0, 0};
        for (int j = 0; j < pairs; j += 2) {
            even += load8(a + 8 * j) * src[j];
            odd += load8(a + 8 * j + 8) * src[j + 1];
        }
        if (pairs < cols)
            even += load8(a + 8 * pairs) * src[pairs];
        store8(dst, even + odd);
    }
}

// src = [x_s; u_s]; returns the values written.
int gatherStates(Coupled::Part const& pt, double const* x, double const* u, double* src) noexcept
{
    int c = 0;
    for (std::int32_t const k : pt.states)
        src[c++] = x[k];
    for (std::int32_t const k : pt.inputs)
        src[c++] = u[k];
    return c;
}

} // namespace

ColBlocks ColBlocks::of(Mat const& m)
{
    ColBlocks c;
    c.rows = m.rows;
    c.cols = m.cols;
    c.a.assign(std::size_t(c.paddedRows()) * std::size_t(c.cols), 0.0);
    for (int r = 0; r < m.rows; ++r)
        for (int j = 0; j < m.cols; ++j)
            c.a[(std::size_t(r / LANES) * std::size_t(c.cols) + std::size_t(j)) * LANES + std::size_t(r % LANES)] = m(r, j);
    return c;
}

void ColBlocks::apply(double const* src, double* dst) const noexcept
{
    applyColumns(a.data(), paddedRows() / LANES, cols, src, dst);
}

void Coupled::fit(Scratch& s) const
{
    std::size_t cols = 0, rows = 0;
    for (Part const& pt : parts) {
        cols = std::max({cols, std::size_t(pt.pre.cols), std::size_t(pt.post.cols)});
        rows = std::max({rows, std::size_t(pt.pre.paddedRows()), std::size_t(pt.post.paddedRows())});
    }
    s.src.assign(cols, 0.0);
    s.dst.assign(rows, 0.0);
    s.w.assign(std::size_t(nw), 0.0);
    s.q0.assign(std::size_t(Q.paddedRows()), 0.0);
    s.q.assign(std::size_t(QW.paddedRows()), 0.0);
}

// [pd_s; w0_s] = Pre_s [x_s; u_s];  q0 = Q w0;  p_s = pd_s + Dq_s q0_s
void Coupled::statePart(double const* x, double const* u, double* p, Scratch& s) const noexcept
{
    double* src = s.src.data();
    double* dst = s.dst.data();
    for (Part const& pt : parts) {
        gatherStates(pt, x, u, src);
        pt.pre.apply(src, dst);
        int const nd = int(pt.ports.size());
        for (int r = 0; r < nd; ++r)
            p[pt.ports[std::size_t(r)]] = dst[r];
        std::copy(dst + nd, dst + nd + pt.links, s.w.data() + pt.firstLink);
    }
    Q.apply(s.w.data(), s.q0.data());
    double const* q0 = s.q0.data();
    for (Part const& pt : parts) {
        int const nd = int(pt.ports.size());
        for (int r = 0; r < nd; ++r) {
            double const* row = pt.dq.row(r);
            double sum = 0.0;
            for (int t = 0; t < pt.links; ++t)
                sum += row[t] * q0[pt.firstLink + t];
            p[pt.ports[std::size_t(r)]] += sum;
        }
    }
}

// q = q0 + QW i;  [vx_s; y_s] = Post_s [x_s; u_s; i_s; q_s]
void Coupled::finish(double const* x, double const* u, double const* i, double* vx, double* y,
                     Scratch& s) const noexcept
{
    QW.apply(i, s.q.data());
    for (int t = 0; t < nw; ++t)
        s.q[std::size_t(t)] += s.q0[std::size_t(t)];
    double* src = s.src.data();
    double* dst = s.dst.data();
    for (Part const& pt : parts) {
        int c = gatherStates(pt, x, u, src);
        for (std::int32_t const k : pt.ports)
            src[c++] = i[k];
        std::copy(s.q.data() + pt.firstLink, s.q.data() + pt.firstLink + pt.links, src + c);
        pt.post.apply(src, dst);
        int r = 0;
        for (std::int32_t const k : pt.states)
            vx[k] = dst[r++];
        for (std::int32_t const k : pt.outs)
            y[k] = dst[r++];
    }
}

} // namespace dk
