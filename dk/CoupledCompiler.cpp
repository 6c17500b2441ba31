#include "dk/CoupledCompiler.h"

#include "dk/Coupled.h"
#include "dk/Dense.h"

#include <algorithm>
#include <cmath>

namespace dk {
namespace {

// The parts whose elements touch each node (index 0, ground, left empty), in increasing order.
std::vector<std::vector<std::int32_t>> partsAtNodes(Net const& net, Partition const& pt)
{
    std::vector<std::vector<std::int32_t>> at(std::size_t(net.count) + 1);
    auto touch = [&](std::int32_t node, std::int32_t part) {
        if (node <= 0 || node > net.count)
            return;
        auto& list = at[std::size_t(node)];
        if (std::find(list.begin(), list.end(), part) == list.end())
            list.push_back(part);
    };
    for (std::size_t k = 0; k < net.res.size(); ++k) {
        touch(net.res[k].a, pt.res[k]);
        touch(net.res[k].b, pt.res[k]);
    }
    for (std::size_t k = 0; k < net.caps.size(); ++k) {
        touch(net.caps[k].a, pt.caps[k]);
        touch(net.caps[k].b, pt.caps[k]);
    }
    for (std::size_t k = 0; k < net.cpls.size(); ++k)
        for (auto const& [a, b] : net.cpls[k].windings) {
            touch(a, pt.cpls[k]);
            touch(b, pt.cpls[k]);
        }
    for (std::size_t k = 0; k < net.srcs.size(); ++k)
        touch(net.srcs[k].node, pt.srcs[k]);
    for (std::size_t k = 0; k < net.ports.size(); ++k) {
        touch(net.ports[k].a, pt.ports[k]);
        touch(net.ports[k].b, pt.ports[k]);
    }
    for (std::size_t k = 0; k < net.vcs.size(); ++k)
        for (std::int32_t const n : {net.vcs[k].a, net.vcs[k].b, net.vcs[k].ca, net.vcs[k].cb})
            touch(n, pt.vcs[k]);
    for (std::size_t k = 0; k < net.isrcs.size(); ++k) {
        touch(net.isrcs[k].a, pt.isrcs[k]);
        touch(net.isrcs[k].b, pt.isrcs[k]);
    }
    for (auto& list : at)
        std::sort(list.begin(), list.end());
    return at;
}

bool touches(std::vector<std::int32_t> const& parts, std::int32_t part)
{
    return std::binary_search(parts.begin(), parts.end(), part);
}

// The part that computes each output: the first one that touches both of its nodes; -1 when none does.
std::vector<std::int32_t> outputParts(Net const& net, std::vector<std::vector<std::int32_t>> const& at, int count)
{
    std::vector<std::int32_t> of(net.outs.size(), -1);
    for (std::size_t k = 0; k < net.outs.size(); ++k)
        for (int s = 0; s < count && of[k] < 0; ++s) {
            auto sees = [&](std::int32_t n) { return n == 0 || (n > 0 && n <= net.count && touches(at[std::size_t(n)], s)); };
            if (sees(net.outs[k].a) && sees(net.outs[k].b))
                of[k] = s;
        }
    return of;
}

// Global indices of a part's local states, inputs, device ports and outputs, and its run of interface ports.
struct PartMaps {
    std::vector<std::int32_t> states, inputs, ports, outs;
    std::int32_t firstLink = 0;
    std::int32_t links = 0;
};

// One part as a netlist of its own, with its index maps into the whole.
struct Piece {
    Net net;
    PartMaps maps;
    std::vector<std::int32_t> links;    // global node of every interface port, after the device ports
};

Piece cut(Net const& net, Partition const& pt, std::vector<std::vector<std::int32_t>> const& at,
          std::vector<std::int32_t> const& outPart, int s)
{
    Piece pc;
    std::vector<std::int32_t> local(std::size_t(net.count) + 1, 0);
    for (std::int32_t n = 1; n <= net.count; ++n)
        if (touches(at[std::size_t(n)], s))
            local[std::size_t(n)] = ++pc.net.count;
    auto L = [&](std::int32_t n) { return n > 0 && n <= net.count ? local[std::size_t(n)] : 0; };

    for (std::size_t k = 0; k < net.res.size(); ++k)
        if (pt.res[k] == s)
            pc.net.res.push_back({L(net.res[k].a), L(net.res[k].b), net.res[k].v});
    for (std::size_t k = 0; k < net.caps.size(); ++k)
        if (pt.caps[k] == s) {
            pc.net.caps.push_back({L(net.caps[k].a), L(net.caps[k].b), net.caps[k].v});
            pc.maps.states.push_back(std::int32_t(k));
        }
    std::int32_t state = std::int32_t(net.caps.size());
    for (std::size_t k = 0; k < net.cpls.size(); ++k) {
        Cpl const& g = net.cpls[k];
        if (pt.cpls[k] == s) {
            Cpl c{{}, g.L};
            for (auto const& [a, b] : g.windings) {
                c.windings.emplace_back(L(a), L(b));
                pc.maps.states.push_back(state++);
            }
            pc.net.cpls.push_back(std::move(c));
        } else {
            state += std::int32_t(g.windings.size());
        }
    }

    auto& inputs = pc.maps.inputs;
    for (std::size_t k = 0; k < net.srcs.size(); ++k)
        if (pt.srcs[k] == s)
            inputs.push_back(net.srcs[k].in);
    for (std::size_t k = 0; k < net.isrcs.size(); ++k)
        if (pt.isrcs[k] == s)
            inputs.push_back(net.isrcs[k].in);
    std::sort(inputs.begin(), inputs.end());
    inputs.erase(std::unique(inputs.begin(), inputs.end()), inputs.end());
    auto localInput = [&](std::int32_t in) {
        return std::int32_t(std::lower_bound(inputs.begin(), inputs.end(), in) - inputs.begin());
    };
    for (std::size_t k = 0; k < net.srcs.size(); ++k)
        if (pt.srcs[k] == s)
            pc.net.srcs.push_back({L(net.srcs[k].node), net.srcs[k].rs, localInput(net.srcs[k].in)});
    for (std::size_t k = 0; k < net.isrcs.size(); ++k)
        if (pt.isrcs[k] == s) {
            ISrc const& c = net.isrcs[k];
            pc.net.isrcs.push_back({L(c.a), L(c.b), localInput(c.in), c.g});
        }
    for (std::size_t k = 0; k < net.vcs.size(); ++k)
        if (pt.vcs[k] == s) {
            VC const& c = net.vcs[k];
            pc.net.vcs.push_back({L(c.a), L(c.b), L(c.ca), L(c.cb), c.g});
        }

    for (std::size_t k = 0; k < net.ports.size(); ++k)
        if (pt.ports[k] == s) {
            pc.net.ports.push_back({L(net.ports[k].a), L(net.ports[k].b)});
            pc.maps.ports.push_back(std::int32_t(k));
        }
    for (std::int32_t n = 1; n <= net.count; ++n)
        if (at[std::size_t(n)].size() > 1 && touches(at[std::size_t(n)], s)) {
            pc.net.ports.push_back({L(n), 0});
            pc.links.push_back(n);
        }
    for (std::size_t k = 0; k < net.outs.size(); ++k)
        if (outPart[k] == s) {
            pc.net.outs.push_back({L(net.outs[k].a), L(net.outs[k].b)});
            pc.maps.outs.push_back(std::int32_t(k));
        }
    return pc;
}

// The blocks side by side, every block above the next group's: rows of groups stacked, columns joined.
Mat joined(std::initializer_list<std::initializer_list<Mat const*>> groups)
{
    int rows = 0, cols = 0;
    for (auto const& g : groups) {
        rows += (*g.begin())->rows;
        int c = 0;
        for (Mat const* b : g)
            c += b->cols;
        cols = std::max(cols, c);
    }
    Mat m(rows, cols);
    int r0 = 0;
    for (auto const& g : groups) {
        int const n = (*g.begin())->rows;
        for (int r = 0; r < n; ++r) {
            double* dst = m.row(r0 + r);
            for (Mat const* b : g) {
                std::copy(b->row(r), b->row(r) + b->cols, dst);
                dst += b->cols;
            }
        }
        r0 += n;
    }
    return m;
}

// The run of a vector's entries from the lowest to the highest of idx.
Banded::Span spanOf(std::vector<std::int32_t> const& idx)
{
    if (idx.empty())
        return {};
    auto const [lo, hi] = std::minmax_element(idx.begin(), idx.end());
    return {*lo, *hi - *lo + 1};
}

// m's columns (the part's states, inputs, device ports and interface ports, in its own order; the first `kinds`
// of these) moved to where the part's spans of x, u, i and q put them; entries of a span that belong to other
// parts get zero columns.
Mat spread(Mat const& m, PartMaps const& pt, Banded::Spans const& sp, int kinds)
{
    std::vector<std::int32_t> to;
    std::int32_t offset = 0;
    auto place = [&](int kind, std::vector<std::int32_t> const& idx) {
        if (kind >= kinds)
            return;
        for (std::int32_t const k : idx)
            to.push_back(offset + k - sp[std::size_t(kind)].first);
        offset += sp[std::size_t(kind)].count;
    };
    std::vector<std::int32_t> links(std::size_t(pt.links));
    for (int t = 0; t < pt.links; ++t)
        links[std::size_t(t)] = pt.firstLink + t;
    place(0, pt.states);
    place(1, pt.inputs);
    place(2, pt.ports);
    place(3, links);
    Mat out(m.rows, offset);
    for (int r = 0; r < m.rows; ++r)
        for (int j = 0; j < m.cols; ++j)
            out(r, to[std::size_t(j)]) = m(r, j);
    return out;
}

// m's first rows are the part's branch voltages vx of its states; they become the rows of the next history
// currents, the trapezoidal update folded in: x' = -(2 gc vx + x) for a capacitor, x' = x + 2 Gamma vx for a
// winding group. The product then gives the next state at once, with no pass over the states after it.
Mat historyRows(Sys const& s, Mat m)
{
    for (int c = 0; c < s.nc; ++c) {
        double* row = m.row(c);
        for (int j = 0; j < m.cols; ++j)
            row[j] *= -2.0 * s.gc[std::size_t(c)];
        row[c] -= 1.0;
    }
    for (std::size_t g = 0; g < s.gl.size(); ++g) {
        Mat const& G = s.gl[g];
        int const first = s.lStart[g];
        Mat rows(G.rows, m.cols);
        for (int r = 0; r < G.rows; ++r) {
            for (int w = 0; w < G.rows; ++w)
                for (int j = 0; j < m.cols; ++j)
                    rows(r, j) += 2.0 * G(r, w) * m(first + w, j);
            rows(r, first + r) += 1.0;
        }
        for (int r = 0; r < G.rows; ++r)
            std::copy(rows.row(r), rows.row(r) + m.cols, m.row(first + r));
    }
    return m;
}

// Appends one compiled part's blocks to the products: Pre = [Hpx Hpu] over all its ports,
// Post = [Hxx Hxu Hxi; Hyx Hyu Hyi] with the state rows giving the next history currents; with the routes that
// carry its rows out.
void appendPart(Sys const& s, PartMaps const& pt, Coupled& cp)
{
    Banded::Span const xs = spanOf(pt.states), us = spanOf(pt.inputs), is = spanOf(pt.ports);
    Banded::Span const qs = {pt.firstLink, pt.links};
    if (s.np > 0) {
        Banded::Spans const sp = {xs, us, Banded::Span{}, Banded::Span{}};
        std::int32_t r = cp.pre.rows();
        cp.pre.append(spread(joined({{&s.Hpx, &s.Hpu}}), pt, sp, 2), sp);
        for (std::int32_t const k : pt.ports)
            cp.preP.add(r++, k);
        for (int t = 0; t < pt.links; ++t)
            cp.preW.add(r++, pt.firstLink + t);
    }
    if (s.nx + s.ny > 0) {
        Banded::Spans const sp = {xs, us, is, qs};
        std::int32_t r = cp.post.rows();
        Mat const rows = historyRows(s, joined({{&s.Hxx, &s.Hxu, &s.Hxi}, {&s.Hyx, &s.Hyu, &s.Hyi}}));
        cp.post.append(spread(rows, pt, sp, 4), sp);
        for (std::int32_t const k : pt.states)
            cp.postX.add(r++, k);
        for (std::int32_t const k : pt.outs)
            cp.postY.add(r++, k);
    }
}

// Interface voltages of the copies of one node must agree: with the self-matrix H of all interface ports
// (block-diagonal by part) and q = Sgn j, where each copy's unknown current j leaves the node's owner port and
// enters the copy's port, Sgn^T (w0 + H Sgn j) = 0 gives q = Q w0 with Q = -Sgn (Sgn^T H Sgn)^-1 Sgn^T.
// The owner is the port of lowest self-impedance, which keeps the interface system well conditioned.
bool couple(Mat const& H, std::vector<std::int32_t> const& linkNode, Mat& Q)
{
    int const nw = H.rows;
    std::vector<std::int32_t> owner(std::size_t(nw), -1);
    for (int t = 0; t < nw; ++t) {
        if (owner[std::size_t(t)] >= 0)
            continue;
        int best = t;
        for (int u = t + 1; u < nw; ++u)
            if (linkNode[std::size_t(u)] == linkNode[std::size_t(t)] && std::fabs(H(u, u)) < std::fabs(H(best, best)))
                best = u;
        for (int u = t; u < nw; ++u)
            if (linkNode[std::size_t(u)] == linkNode[std::size_t(t)])
                owner[std::size_t(u)] = best;
    }
    std::vector<std::int32_t> copies;
    for (int t = 0; t < nw; ++t)
        if (owner[std::size_t(t)] != t)
            copies.push_back(t);
    int const nj = int(copies.size());
    Mat sgn(nw, nj);
    for (int c = 0; c < nj; ++c) {
        sgn(owner[std::size_t(copies[std::size_t(c)])], c) = 1.0;
        sgn(copies[std::size_t(c)], c) = -1.0;
    }
    Mat Z(nj, nj);
    for (int c = 0; c < nj; ++c)
        for (int d = 0; d < nj; ++d) {
            double z = 0.0;
            for (int t = 0; t < nw; ++t)
                for (int u = 0; u < nw; ++u)
                    z += sgn(t, c) * H(t, u) * sgn(u, d);
            Z(c, d) = z;
        }
    if (!invert(Z))
        return false;
    Q = Mat(nw, nw);
    for (int t = 0; t < nw; ++t)
        for (int u = 0; u < nw; ++u) {
            double q = 0.0;
            for (int c = 0; c < nj; ++c)
                for (int d = 0; d < nj; ++d)
                    q += sgn(t, c) * Z(c, d) * sgn(u, d);
            Q(t, u) = -q;
        }
    return true;
}

} // namespace

Sys CoupledCompiler::compile(Net const& net, Partition const& partition, double rate)
{
    Sys sys;
    if (!partition.covers(net))
        return sys;
    int const count = partition.count;
    auto const at = partsAtNodes(net, partition);
    auto const outPart = outputParts(net, at, count);
    if (std::find(outPart.begin(), outPart.end(), -1) != outPart.end())
        return sys;

    parts.resize(std::size_t(count));
    std::vector<Sys> compiled;
    std::vector<PartMaps> maps;
    std::vector<std::int32_t> linkNode;
    for (int s = 0; s < count; ++s) {
        Piece pc = cut(net, partition, at, outPart, s);
        compiled.push_back(parts[std::size_t(s)].compile(pc.net, rate));
        if (!compiled.back().ready)
            return sys;
        pc.maps.firstLink = std::int32_t(linkNode.size());
        pc.maps.links = std::int32_t(pc.links.size());
        linkNode.insert(linkNode.end(), pc.links.begin(), pc.links.end());
        maps.push_back(std::move(pc.maps));
    }

    int const nw = int(linkNode.size());
    int const np = int(net.ports.size());
    // H: every part's interface-by-interface block of its Hpi; Wd: its interface-by-device block.
    Mat H(nw, nw);
    Mat Wd(nw, np);
    for (int s = 0; s < count; ++s) {
        PartMaps const& pt = maps[std::size_t(s)];
        Sys const& c = compiled[std::size_t(s)];
        int const nd = int(pt.ports.size());
        for (int t = 0; t < pt.links; ++t) {
            for (int u = 0; u < pt.links; ++u)
                H(pt.firstLink + t, pt.firstLink + u) = c.Hpi(nd + t, nd + u);
            for (int b = 0; b < nd; ++b)
                Wd(pt.firstLink + t, pt.ports[std::size_t(b)]) = c.Hpi(nd + t, b);
        }
    }
    Mat Q;
    if (!couple(H, linkNode, Q))
        return sys;
    Mat QW(nw, np);
    for (int t = 0; t < nw; ++t)
        for (int b = 0; b < np; ++b) {
            double s = 0.0;
            for (int u = 0; u < nw; ++u)
                s += Q(t, u) * Wd(u, b);
            QW(t, b) = s;
        }

    // The effective Hpi: each part's own block, plus its ports' response to the interface currents that the
    // device currents of every part cause.
    Branches branches;
    compileSizes(net, rate, sys, branches);
    sys.Hpi = Mat(np, np);
    Mat DQ(np, nw);
    Coupled cp;
    cp.nx = sys.nx;
    cp.nu = sys.nu;
    cp.np = np;
    cp.nw = nw;
    cp.ny = sys.ny;
    cp.parts = count;
    cp.Q.append(joined({{&Q, &QW}}), {Banded::Span{0, nw}, Banded::Span{0, np}});
    // Each part's ports see the interface currents through its own Hpi block: Dq Q and Dq QW, row by row.
    for (int s = 0; s < count; ++s) {
        PartMaps const& pt = maps[std::size_t(s)];
        Sys const& c = compiled[std::size_t(s)];
        int const nd = int(pt.ports.size());
        for (int a = 0; a < nd; ++a) {
            int const ga = pt.ports[std::size_t(a)];
            for (int b = 0; b < nd; ++b)
                sys.Hpi(ga, pt.ports[std::size_t(b)]) = c.Hpi(a, b);
            for (int b = 0; b < np; ++b) {
                double sum = 0.0;
                for (int t = 0; t < pt.links; ++t)
                    sum += c.Hpi(a, nd + t) * QW(pt.firstLink + t, b);
                sys.Hpi(ga, b) += sum;
            }
            for (int u = 0; u < nw; ++u) {
                double sum = 0.0;
                for (int t = 0; t < pt.links; ++t)
                    sum += c.Hpi(a, nd + t) * Q(pt.firstLink + t, u);
                DQ(ga, u) = sum;
            }
        }
        appendPart(c, pt, cp);
    }
    cp.DQ.append(DQ, {Banded::Span{0, nw}});
    sys.finish();
    cp.attach(kernels);
    sys.coupled = std::move(cp);
    sys.ready = true;
    return sys;
}

std::uint64_t CoupledCompiler::fullCompiles() const noexcept
{
    std::uint64_t n = 0;
    for (Compiler const& c : parts)
        n += c.fullCompiles;
    return n;
}

std::uint64_t CoupledCompiler::rankOneCompiles() const noexcept
{
    std::uint64_t n = 0;
    for (Compiler const& c : parts)
        n += c.rankOneCompiles;
    return n;
}

} // namespace dk
