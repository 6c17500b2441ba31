#include "dk/Sys.h"

#include <cstring>

namespace dk {
namespace {

struct Block {
    Mat const* m;
    int offset;
};

// Rows of the blocks placed side by side, exact zeros left out.
Sys::Csr pack(int rows, std::initializer_list<Block> blocks)
{
    Sys::Csr c;
    c.rowStart.reserve(std::size_t(rows) + 1);
    for (int r = 0; r < rows; ++r) {
        c.rowStart.push_back(std::int32_t(c.col.size()));
        for (Block const& b : blocks)
            for (int j = 0; j < b.m->cols; ++j) {
                double const e = (*b.m)(r, j);
                if (e != 0.0) {
                    c.col.push_back(b.offset + j);
                    c.val.push_back(e);
                }
            }
    }
    c.rowStart.push_back(std::int32_t(c.col.size()));
    return c;
}

using V2 = double __attribute__((vector_size(16)));

inline V2 load2(double const* p) noexcept
{
    V2 r;
    std::memcpy(&r, p, sizeof r);
    return r;
}

// sum_j a[j] * s[j] with four products per round in two pairs of partial sums.
inline double dotDense(double const* a, double const* s, int n) noexcept
{
    V2 acc0 = {0.0, 0.0};
    V2 acc1 = {0.0, 0.0};
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        acc0 += load2(a + j) * load2(s + j);
        acc1 += load2(a + j + 2) * load2(s + j + 2);
    }
    V2 const acc = acc0 + acc1;
    double sum = acc[0] + acc[1];
    for (; j < n; ++j)
        sum += a[j] * s[j];
    return sum;
}

// Sparse row: even and odd positions in two partial sums.
inline double dotSparse(double const* val, std::int32_t const* col, int k, int end, double const* s) noexcept
{
    double s0 = 0.0;
    double s1 = 0.0;
    for (; k + 2 <= end; k += 2) {
        s0 += val[k] * s[col[k]];
        s1 += val[k + 1] * s[col[k + 1]];
    }
    if (k < end)
        s0 += val[k] * s[col[k]];
    return s0 + s1;
}

} // namespace

void Sys::Csr::fin(int c, bool allowDense)
{
    cols = c;
    long const r = rows();
    long const nnz = long(val.size());
    if (allowDense && cols > 7 && r > 0 && nnz * 10 >= r * long(cols) * 6) {
        dense = true;
        denseVal.assign(std::size_t(r) * std::size_t(cols), 0.0);
        for (long i = 0; i < r; ++i)
            for (int k = rowStart[i]; k < rowStart[i + 1]; ++k)
                denseVal[std::size_t(i) * std::size_t(cols) + std::size_t(col[k])] = val[k];
    } else {
        dense = false;
        denseVal.clear();
        denseVal.shrink_to_fit();
    }
}

void Sys::Csr::apply(double const* src, double* dst) const noexcept
{
    int const r = rows();
    if (dense) {
        double const* a = denseVal.data();
        for (int i = 0; i < r; ++i, a += cols)
            dst[i] = dotDense(a, src, cols);
        return;
    }
    std::int32_t const* rs = rowStart.data();
    double const* va = val.data();
    std::int32_t const* co = col.data();
    for (int i = 0; i < r; ++i)
        dst[i] = dotSparse(va, co, rs[i], rs[i + 1], src);
}

void Sys::finish()
{
    HpiT = Mat(np, np);
    for (int p = 0; p < np; ++p)
        for (int q = 0; q < np; ++q)
            HpiT(q, p) = Hpi(p, q);
    csrP = pack(np, {{&Hpx, 0}, {&Hpu, nx}});
    csrPI = pack(np, {{&Hpi, 0}});
    csrX = pack(nx, {{&Hxx, 0}, {&Hxu, nx}, {&Hxi, nx + nu}});
    csrY = pack(ny, {{&Hyx, 0}, {&Hyu, nx}, {&Hyi, nx + nu}});
    csrP.fin(nx + nu, false);
    csrPI.fin(np, false);
    csrX.fin(nx + nu + np, false);
    csrY.fin(nx + nu + np, false);
}

} // namespace dk
