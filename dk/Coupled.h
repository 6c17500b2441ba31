#pragma once
// A circuit compiled in parts that meet at interface nodes (tearing, as in Kron's diakoptics). Every part is a
// small DK system of its own elements, with its device ports and one interface port (node to ground) for each
// node it shares with another part. The interface currents q follow exactly from the condition that all copies
// of a shared node have one voltage, so the whole is the circuit compiled at once, up to rounding; the products
// per sample shrink from one dense system to a few small ones and a low-rank coupling.
// Per sample, with w the interface voltages:
//   [pd_s; w0_s] = Pre_s [x_s; u_s],  q0 = Q w0,  p_s = pd_s + Dq_s q0_s       (state part of the port voltages)
//   Newton on vp = p + Hpi i, with Hpi the effective port-current matrix of the whole circuit
//   q = q0 + QW i,  [vx_s; y_s] = Post_s [x_s; u_s; i_s; q_s]
// Matrices are built at compile time; statePart and finish allocate nothing.
#include "dk/Mat.h"

#include <cstdint>
#include <vector>

namespace dk {

// A matrix stored column by column in blocks of eight rows, so that a product needs no horizontal sums: element
// (r, c) at a[((r / 8) * cols + c) * 8 + r % 8], the rows padded with zeros to a multiple of eight.
struct ColBlocks {
    static constexpr int LANES = 8;
    std::int32_t rows = 0;
    std::int32_t cols = 0;
    std::vector<double> a;

    static ColBlocks of(Mat const& m);
    int paddedRows() const noexcept { return (rows + LANES - 1) / LANES * LANES; }
    // dst[0 .. paddedRows) = A src; every row sums its products in column order.
    void apply(double const* src, double* dst) const noexcept;
};

struct Coupled {
    struct Part {
        std::vector<std::int32_t> states;   // global state of every local state
        std::vector<std::int32_t> inputs;   // global input of every local input
        std::vector<std::int32_t> ports;    // global port of every local device port
        std::vector<std::int32_t> outs;     // global output of every local output
        std::int32_t firstLink = 0;         // its interface ports: links firstLink .. firstLink + links - 1
        std::int32_t links = 0;
        ColBlocks pre;    // rows [device ports; interface ports], columns [x_s; u_s]
        Mat dq;           // rows device ports, columns interface ports
        ColBlocks post;   // rows [states; outputs], columns [x_s; u_s; i_s; q_s]
    };

    // Per-sample buffers, sized by fit.
    struct Scratch {
        std::vector<double> src, dst;   // one part's columns and rows
        std::vector<double> w;          // interface voltages
        std::vector<double> q0, q;      // interface currents without and with the device currents (padded)
    };

    std::vector<Part> parts;
    std::int32_t nw = 0;   // interface ports in all
    std::int32_t np = 0;   // device ports in all
    ColBlocks Q;           // nw x nw: q = Q w
    ColBlocks QW;          // nw x np: the device currents' share of q

    bool empty() const noexcept { return parts.empty(); }
    // Sizes s for this system.
    void fit(Scratch& s) const;
    // p (np) from the states x and the inputs u; keeps q0 in s.
    void statePart(double const* x, double const* u, double* p, Scratch& s) const noexcept;
    // vx (every state's branch voltage) and y (outputs) once the device currents i are known.
    void finish(double const* x, double const* u, double const* i, double* vx, double* y, Scratch& s) const noexcept;
};

} // namespace dk
