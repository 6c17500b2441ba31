/*
 * Splits a netlist by a partition into parts, compiles each part with its own Compiler, ties the
 * parts together through the Coupling interface solve, and packs the results into a Coupled
 * runner. Each part's rows of pre and post come from its stacked transfer matrix and are appended
 * to shared banded products, with routes that carry the rows out to p, w0, x' and y. Compile must
 * run before retune, because retune rewrites, in place, the blocks and runs that compile recorded
 * in rows. The members rows, tuned, coupling and joinedQ are shared between the two. Retune moves
 * each part's Variation, couples again, and refreshes every product and Hpi without allocating.
 */
#include "dk/CoupledCompiler.h"

#include "dk/Coupled.h"
#include "dk/Dense.h"

#include <algorithm>
#include <cmath>

namespace dk {
namespace {

// The parts whose elements touch each node (index 0, ground, left empty), in increasing order.
std::vector<std::vector<std::int32_t>> partsAtNodes(Net const& net, Partition const& pt) {
  // Holds one list per node, with index 0 for ground. touch ignores ground and nodes out of range,
  // and adds a part only once. The sort at the end lets touches use binary_search.
  std::vector<std::vector<std::int32_t>> at(std::size_t(net.count) + 1);
  auto touch = [&](std::int32_t node, std::int32_t part) {
    if (node <= 0 || node > net.count) return;
    auto& list = at[std::size_t(node)];
    if (std::find(list.begin(), list.end(), part) == list.end()) list.push_back(part);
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
  // A source has a single node field, so only that node is recorded for it.
  for (std::size_t k = 0; k < net.srcs.size(); ++k) touch(net.srcs[k].node, pt.srcs[k]);
  for (std::size_t k = 0; k < net.ports.size(); ++k) {
    touch(net.ports[k].a, pt.ports[k]);
    touch(net.ports[k].b, pt.ports[k]);
  }
  for (std::size_t k = 0; k < net.vcs.size(); ++k)
    for (std::int32_t const n : {net.vcs[k].a, net.vcs[k].b, net.vcs[k].ca, net.vcs[k].cb}) touch(n, pt.vcs[k]);
  for (std::size_t k = 0; k < net.isrcs.size(); ++k) {
    touch(net.isrcs[k].a, pt.isrcs[k]);
    touch(net.isrcs[k].b, pt.isrcs[k]);
  }
  for (auto& list : at) std::sort(list.begin(), list.end());
  return at;
}

bool touches(std::vector<std::int32_t> const& parts, std::int32_t part) {
  return std::binary_search(parts.begin(), parts.end(), part);
}

// The part that computes each output: the first one that touches both of its nodes; -1 when none does.
std::vector<std::int32_t> outputParts(Net const& net, std::vector<std::vector<std::int32_t>> const& at, int count) {
  // An entry stays -1 when no part sees both nodes of the output; compile then gives up.
  std::vector<std::int32_t> of(net.outs.size(), -1);
  for (std::size_t k = 0; k < net.outs.size(); ++k)
    for (int s = 0; s < count && of[k] < 0; ++s) {
      // Ground is seen by every part. For example, an output from node 5 to ground goes to the
      // lowest-numbered part that touches node 5.
      auto sees = [&](std::int32_t n) { return n == 0 || (n > 0 && n <= net.count && touches(at[std::size_t(n)], s)); };
      if (sees(net.outs[k].a) && sees(net.outs[k].b)) of[k] = s;
    }
  return of;
}

// One part as a netlist of its own, with its index maps into the whole.
struct Piece {
  Net net;
  PartMaps maps;
  std::vector<std::int32_t> links;  // global node of every interface port, after the device ports
  std::vector<std::int32_t> res;    // global index of every resistor
};

Piece cut(Net const& net, Partition const& pt, std::vector<std::vector<std::int32_t>> const& at,
          std::vector<std::int32_t> const& outPart, int s) {
  Piece pc;
  // The nodes this part touches are numbered 1.. in global order; every other node maps to 0,
  // which is ground. For example, global nodes 2, 5 and 9 become local 1, 2 and 3.
  std::vector<std::int32_t> local(std::size_t(net.count) + 1, 0);
  for (std::int32_t n = 1; n <= net.count; ++n)
    if (touches(at[std::size_t(n)], s)) local[std::size_t(n)] = ++pc.net.count;
  auto L = [&](std::int32_t n) { return n > 0 && n <= net.count ? local[std::size_t(n)] : 0; };

  for (std::size_t k = 0; k < net.res.size(); ++k)
    if (pt.res[k] == s) {
      pc.net.res.push_back({L(net.res[k].a), L(net.res[k].b), net.res[k].v});
      pc.res.push_back(std::int32_t(k));
    }
  for (std::size_t k = 0; k < net.caps.size(); ++k)
    if (pt.caps[k] == s) {
      pc.net.caps.push_back({L(net.caps[k].a), L(net.caps[k].b), net.caps[k].v});
      pc.maps.states.push_back(std::int32_t(k));
    }
  // Global state order puts every capacitor first and then each winding of each coupler. Couplers
  // in other parts still advance state, so the indices stay global.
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
    if (pt.srcs[k] == s) inputs.push_back(net.srcs[k].in);
  for (std::size_t k = 0; k < net.isrcs.size(); ++k)
    if (pt.isrcs[k] == s) inputs.push_back(net.isrcs[k].in);
  // Sorting and removing duplicates lets localInput's lower_bound give each global input its local
  // position. For example, {4, 1, 4} becomes {1, 4}, so input 4 maps to 1.
  std::sort(inputs.begin(), inputs.end());
  inputs.erase(std::unique(inputs.begin(), inputs.end()), inputs.end());
  auto localInput = [&](std::int32_t in) {
    return std::int32_t(std::lower_bound(inputs.begin(), inputs.end(), in) - inputs.begin());
  };
  for (std::size_t k = 0; k < net.srcs.size(); ++k)
    if (pt.srcs[k] == s) pc.net.srcs.push_back({L(net.srcs[k].node), net.srcs[k].rs, localInput(net.srcs[k].in)});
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
  // Each node that more than one part touches becomes a node-to-ground interface port in every
  // part that touches it. These ports come after the device ports, in increasing global node
  // order.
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
Mat joined(std::initializer_list<std::initializer_list<Mat const*>> groups) {
  // A group's row count comes from its first block, so the blocks of one group must have equal
  // rows. The matrix is as wide as the widest group.
  int rows = 0, cols = 0;
  for (auto const& g : groups) {
    rows += (*g.begin())->rows;
    int c = 0;
    for (Mat const* b : g) c += b->cols;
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
Banded::Span spanOf(std::vector<std::int32_t> const& idx) {
  // Gives the span {0, 0} for no indices. For example, {7, 3, 5} gives first 3 and count 5.
  if (idx.empty()) return {};
  auto const [lo, hi] = std::minmax_element(idx.begin(), idx.end());
  return {*lo, *hi - *lo + 1};
}

// Where the columns of a part's matrix (its states, inputs, device ports and interface ports, in its own order;
// the first `kinds` of these) go among the part's spans of x, u, i and q; entries of a span that belong to other
// parts get zero columns. Gives the count of those columns.
std::int32_t spreadMap(PartMaps const& pt, Banded::Spans const& sp, int kinds, std::vector<std::int32_t>& to) {
  to.clear();
  std::int32_t offset = 0;
  // Each kind's columns start after the full spans of the kinds before it. For example, states {3,
  // 5} with span {3, 3} go to columns 0 and 2, and the inputs then start at column 3.
  auto place = [&](int kind, std::vector<std::int32_t> const& idx) {
    if (kind >= kinds) return;
    for (std::int32_t const k : idx) to.push_back(offset + k - sp[std::size_t(kind)].first);
    offset += sp[std::size_t(kind)].count;
  };
  // A part's interface ports hold consecutive positions firstLink.. of w and q.
  std::vector<std::int32_t> links(std::size_t(pt.links));
  for (int t = 0; t < pt.links; ++t) links[std::size_t(t)] = pt.firstLink + t;
  place(0, pt.states);
  place(1, pt.inputs);
  place(2, pt.ports);
  place(3, links);
  return offset;
}

// A compiled system's transfer matrices stacked as a Variation's H.
Mat stacked(Sys const& s) {
  // The rows are states, then ports, then outputs, and the columns are x, u, then i. fill and
  // portBlock index H in this layout.
  return joined({{&s.Hxx, &s.Hxu, &s.Hxi}, {&s.Hpx, &s.Hpu, &s.Hpi}, {&s.Hyx, &s.Hyu, &s.Hyi}});
}

void orPattern(Mat& mask, Mat const& m) {
  // Only sets entries to 1 and never clears them, so repeated calls build up the union of the
  // patterns.
  for (std::size_t k = 0; k < m.data.size(); ++k)
    if (m.data[k] != 0.0) mask.data[k] = 1.0;
}

Mat patternOf(Mat const& m) {
  Mat mask(m.rows, m.cols);
  orPattern(mask, m);
  return mask;
}

// Appends one part's rows to the products: Pre = [Hpx Hpu] over all its ports, Post = [Hxx Hxu Hxi; Hyx Hyu Hyi]
// with the state rows giving the next history currents; with the routes that carry its rows out.
void appendPart(CoupledCompiler::PartRows& pr, PartMaps const& pt, Coupled& cp, Mat const* preMask,
                Mat const* postMask) {
  // r starts at the current height, so each route's source is a global row. Device-port rows go to
  // p at their global port, and interface rows go to w0, in the port order that cut gave.
  if (pr.np > 0) {
    std::int32_t r = cp.pre.rows();
    // The counts of blocks and runs before the append are saved, so that retune's rewrite can find
    // this part's rows.
    pr.preBlock = std::int32_t(cp.pre.blocks.size());
    pr.preRun = std::int32_t(cp.pre.runs.size());
    cp.pre.append(pr.pre, pr.preSpans, preMask);
    for (std::int32_t const k : pt.ports) cp.preP.add(r++, k);
    for (int t = 0; t < pt.links; ++t) cp.preW.add(r++, pt.firstLink + t);
  }
  if (pr.nx + pr.ny > 0) {
    std::int32_t r = cp.post.rows();
    pr.postBlock = std::int32_t(cp.post.blocks.size());
    pr.postRun = std::int32_t(cp.post.runs.size());
    cp.post.append(pr.post, pr.postSpans, postMask);
    // The post rows are states first, then outputs, matching the row order of fill.
    for (std::int32_t const k : pt.states) cp.postX.add(r++, k);
    for (std::int32_t const k : pt.outs) cp.postY.add(r++, k);
  }
}

}  // namespace

Sys CoupledCompiler::compile(Net const& net, Partition const& partition, double rate,
                             std::vector<std::int32_t> const& variable) {
  Sys sys;
  // Cleared first so that stale tuning state cannot outlive a failed compile. Each early return
  // gives sys without setting ready.
  rows.clear();
  tuned.clear();
  if (!partition.covers(net)) return sys;
  int const count = partition.count;
  auto const at = partsAtNodes(net, partition);
  auto const outPart = outputParts(net, at, count);
  // Any output whose nodes meet in no part aborts the compile.
  if (std::find(outPart.begin(), outPart.end(), -1) != outPart.end()) return sys;

  parts.resize(std::size_t(count));
  std::vector<Sys> compiled;
  std::vector<PartMaps> maps;
  std::vector<std::int32_t> linkNode;
  for (int s = 0; s < count; ++s) {
    Piece pc = cut(net, partition, at, outPart, s);
    // Each part keeps its own Compiler, so later recompiles of that part can proceed by rank-one
    // steps.
    compiled.push_back(parts[std::size_t(s)].compile(pc.net, rate));
    if (!compiled.back().ready) return sys;
    // Interface ports are numbered across parts one after another. linkNode maps each one to its
    // global node, and several entries with one node are the copies that the coupling ties
    // together.
    pc.maps.firstLink = std::int32_t(linkNode.size());
    pc.maps.links = std::int32_t(pc.links.size());
    linkNode.insert(linkNode.end(), pc.links.begin(), pc.links.end());
    maps.push_back(std::move(pc.maps));
    Tuned t;
    t.part = s;
    std::vector<std::int32_t> local;
    // which records a position in `variable`, and local records the index among the part's own
    // resistors. For example, with variable {7, 2}, a part whose third resistor is global 2 gets
    // which {1} and local {2}.
    for (std::size_t v = 0; v < variable.size(); ++v) {
      auto const it = std::find(pc.res.begin(), pc.res.end(), variable[v]);
      if (it == pc.res.end()) continue;
      t.which.push_back(std::int32_t(v));
      local.push_back(std::int32_t(it - pc.res.begin()));
    }
    if (local.empty()) continue;
    t.variation = parts[std::size_t(s)].variation(local);
    // R and next start at the base values R0 of the Variation.
    t.R = t.next = t.variation.R0;
    tuned.push_back(std::move(t));
  }

  int const np = int(net.ports.size());
  std::vector<Mat> hpi;
  for (Sys const& c : compiled) hpi.push_back(c.Hpi);
  coupling.set(np, maps, std::move(hpi), linkNode);
  // couple fails when the interface matrix Z is singular.
  if (!coupling.couple()) return sys;
  int const nw = coupling.nw;
  rows.resize(std::size_t(count));
  for (int s = 0; s < count; ++s) {
    rows[std::size_t(s)].set(compiled[std::size_t(s)], maps[std::size_t(s)]);
    // fill runs before the masks are made, so keepPatterns takes the compiled values as its first
    // pattern.
    rows[std::size_t(s)].fill(stacked(compiled[std::size_t(s)]));
  }
  joinedQ = joined({{&coupling.Q, &coupling.QW}});
  std::vector<Mat> preMask, postMask;
  Mat qMask, dqMask;
  // Without variable resistors rewrite never runs, so the products keep only the columns that are
  // nonzero at compile.
  bool const masked = !tuned.empty();
  if (masked) keepPatterns(preMask, postMask, qMask, dqMask);

  Branches branches;
  compileSizes(net, rate, sys, branches);
  Coupled cp;
  cp.nx = sys.nx;
  cp.nu = sys.nu;
  cp.np = np;
  cp.nw = nw;
  cp.ny = sys.ny;
  cp.parts = count;
  // Q reads two sources, w0 over nw entries and i over np entries, so that q = Q w0 + QW i comes
  // from one product.
  cp.Q.append(joinedQ, {Banded::Span{0, nw}, Banded::Span{0, np}}, masked ? &qMask : nullptr);
  for (int s = 0; s < count; ++s)
    appendPart(rows[std::size_t(s)], maps[std::size_t(s)], cp, masked ? &preMask[std::size_t(s)] : nullptr,
               masked ? &postMask[std::size_t(s)] : nullptr);
  cp.DQ.append(coupling.DQ, {Banded::Span{0, nw}}, masked ? &dqMask : nullptr);
  // The Newton solve uses the whole circuit's effective port-current matrix from the coupling.
  sys.Hpi = coupling.Hpi;
  sys.finish();
  // Attached only after every append, so the kernels are matched against the final shapes.
  cp.attach(kernels);
  sys.coupled = std::move(cp);
  sys.ready = true;
  return sys;
}

void CoupledCompiler::PartRows::set(Sys const& part, PartMaps const& maps) {
  nx = part.nx;
  nu = part.nu;
  np = part.np;
  ny = part.ny;
  gc = part.gc;
  gl = part.gl;
  lStart = part.lStart;
  // Each span runs from a part's lowest to its highest global index. pre reads only x and u, while
  // post reads all four sources; q's span is the part's own range of links.
  Banded::Span const xs = spanOf(maps.states), us = spanOf(maps.inputs), is = spanOf(maps.ports);
  Banded::Span const qs = {maps.firstLink, maps.links};
  preSpans = {xs, us, Banded::Span{}, Banded::Span{}};
  postSpans = {xs, us, is, qs};
  // With kinds set to 2, preTo maps only the state and input columns of H.
  pre = Mat(np, spreadMap(maps, preSpans, 2, preTo));
  post = Mat(nx + ny, spreadMap(maps, postSpans, 4, postTo));
  std::size_t widest = 0;
  for (Mat const& G : gl) widest = std::max(widest, std::size_t(G.rows));
  // Sized here for the widest winding group, so that fill allocates nothing.
  history.assign(widest * std::size_t(nx + nu + np), 0.0);
}

// The state rows become the rows of the next history currents, the trapezoidal update folded in:
// x' = -(2 gc vx + x) for a capacitor, x' = x + 2 Gamma vx for a winding group. The product then gives the next
// state at once, with no pass over the states after it.
void CoupledCompiler::PartRows::fill(Mat const& H) noexcept {
  int const c = nx + nu + np;
  for (int r = 0; r < np; ++r)
    for (int j = 0; j < nx + nu; ++j) pre(r, preTo[std::size_t(j)]) = H(nx + r, j);
  for (int r = 0; r < nx + ny; ++r) {
    // Output r sits at H row r + np, below the port rows.
    double const* h = H.row(r < nx ? r : r + np);
    double* row = post.row(r);
    for (int j = 0; j < c; ++j) row[postTo[std::size_t(j)]] = h[j];
  }
  // Capacitor k is state k. Scaling its row by -2 gc and subtracting 1 on its own state column
  // gives -(2 gc vx + x).
  for (std::size_t k = 0; k < gc.size(); ++k) {
    double* row = post.row(int(k));
    for (int j = 0; j < c; ++j) row[postTo[std::size_t(j)]] *= -2.0 * gc[k];
    row[postTo[k]] -= 1.0;
  }
  for (std::size_t g = 0; g < gl.size(); ++g) {
    Mat const& G = gl[g];
    int const first = lStart[g];
    // The new rows of a group are built in history, in H's column order, because each one reads
    // every old row of the group; writing into post in place would read rows already updated.
    std::fill(history.begin(), history.begin() + std::size_t(G.rows) * std::size_t(c), 0.0);
    for (int r = 0; r < G.rows; ++r) {
      double* rows = history.data() + std::size_t(r) * std::size_t(c);
      for (int w = 0; w < G.rows; ++w)
        for (int j = 0; j < c; ++j) rows[j] += 2.0 * G(r, w) * post(first + w, postTo[std::size_t(j)]);
      rows[first + r] += 1.0;
    }
    for (int r = 0; r < G.rows; ++r)
      for (int j = 0; j < c; ++j)
        post(first + r, postTo[std::size_t(j)]) = history[std::size_t(r) * std::size_t(c) + std::size_t(j)];
  }
}

void CoupledCompiler::portBlock(Tuned const& t) noexcept {
  PartRows const& pr = rows[std::size_t(t.part)];
  Mat& hpi = coupling.partHpi[std::size_t(t.part)];
  Mat const& H = t.variation.H;
  // Copies the moved part's port-by-port block of H into the coupling, ready for the next couple.
  for (int r = 0; r < pr.np; ++r)
    std::copy(H.row(pr.nx + r) + pr.nx + pr.nu, H.row(pr.nx + r) + pr.nx + pr.nu + pr.np, hpi.row(r));
}

// The entries that any values of the variable resistors can make not zero: those of the compiled values and of
// two sets of unrelated values (an entry that is zero at all three is zero by the circuit's structure).
void CoupledCompiler::keepPatterns(std::vector<Mat>& preMask, std::vector<Mat>& postMask, Mat& qMask, Mat& dqMask) {
  for (PartRows const& pr : rows) {
    preMask.push_back(patternOf(pr.pre));
    postMask.push_back(patternOf(pr.post));
  }
  qMask = patternOf(joinedQ);
  dqMask = patternOf(coupling.DQ);
  // Probing changes the coupling, so a copy is kept and restored at the end.
  Coupling const kept = coupling;
  for (double const f : {0.37, 3.1}) {
    for (Tuned& t : tuned) {
      // The probe values are scaled apart per resistor. For example, with R0[j] = 100, j = 1 and f
      // = 0.37, the value is 100·0.37·1.13 = 41.81.
      for (std::size_t j = 0; j < t.R.size(); ++j) t.next[j] = t.variation.R0[j] * f * (1.0 + 0.13 * double(j));
      // A probe the Variation rejects is skipped, and that part's pattern gains nothing from it.
      if (!t.variation.move(t.next.data())) continue;
      PartRows& pr = rows[std::size_t(t.part)];
      pr.fill(t.variation.H);
      orPattern(preMask[std::size_t(t.part)], pr.pre);
      orPattern(postMask[std::size_t(t.part)], pr.post);
      portBlock(t);
    }
    // When the probe makes the interface singular, no Q or DQ pattern is added for it.
    if (!coupling.couple()) continue;
    orPattern(qMask, joined({{&coupling.Q, &coupling.QW}}));
    orPattern(dqMask, coupling.DQ);
  }
  coupling = kept;
  // Resets each Variation to H0 and refills its rows, so the products are appended with the
  // compiled values.
  for (Tuned& t : tuned) {
    t.variation.H = t.variation.H0;
    rows[std::size_t(t.part)].fill(t.variation.H);
  }
}

bool CoupledCompiler::retune(Sys& sys, double const* ohms) noexcept {
  bool any = false;
  bool ok = true;
  for (Tuned& t : tuned) {
    // ohms is indexed by position in compile's variable list.
    for (std::size_t j = 0; j < t.which.size(); ++j) t.next[j] = ohms[t.which[j]];
    t.moved = false;
    if (t.next == t.R) continue;
    // The loop stops at the first rejected value; the parts already moved are restored below.
    if (!(ok = t.variation.move(t.next.data()))) break;
    t.moved = any = true;
    portBlock(t);
  }
  if (ok && any) ok = coupling.couple();
  if (!ok) {  // back to the values the system holds
    for (Tuned& t : tuned)
      if (t.moved) {
        // Moves back to R, the values the system still holds, then couples again so the coupling
        // matches them.
        t.variation.move(t.R.data());
        portBlock(t);
      }
    if (any) coupling.couple();
    return false;
  }
  if (!any) return true;
  Coupled& cp = sys.coupled;
  bool fits = true;
  for (Tuned& t : tuned) {
    if (!t.moved) continue;
    // R takes the new values only once the whole move has succeeded.
    std::copy(t.next.begin(), t.next.end(), t.R.begin());
    PartRows& pr = rows[std::size_t(t.part)];
    pr.fill(t.variation.H);
    // A false result means an entry fell outside the kept pattern; the kept entries are written
    // all the same.
    if (pr.np > 0) fits &= cp.pre.rewrite(pr.pre, pr.preSpans, pr.preBlock, pr.preRun);
    if (pr.nx + pr.ny > 0) fits &= cp.post.rewrite(pr.post, pr.postSpans, pr.postBlock, pr.postRun);
  }
  int const nw = coupling.nw, np = coupling.np;
  // Rebuilds [Q QW] in place instead of calling joined, which would allocate.
  for (int t = 0; t < nw; ++t) {
    std::copy(coupling.Q.row(t), coupling.Q.row(t) + nw, joinedQ.row(t));
    std::copy(coupling.QW.row(t), coupling.QW.row(t) + np, joinedQ.row(t) + nw);
  }
  fits &= cp.Q.rewrite(joinedQ, {Banded::Span{0, nw}, Banded::Span{0, np}}, 0, 0);
  fits &= cp.DQ.rewrite(coupling.DQ, {Banded::Span{0, nw}}, 0, 0);
  // Refreshes Hpi, its transpose and its sparse form together, so the Newton solve sees one
  // consistent matrix.
  std::copy(coupling.Hpi.data.begin(), coupling.Hpi.data.end(), sys.Hpi.data.begin());
  for (int p = 0; p < np; ++p)
    for (int q = 0; q < np; ++q) sys.HpiT(q, p) = sys.Hpi(p, q);
  fits &= sys.csrPI.refill(sys.Hpi);
  // Counts each retune in which any refill missed; the values are still applied and true is
  // returned.
  if (!fits) ++patternMisses;
  return true;
}

std::uint64_t CoupledCompiler::fullCompiles() const noexcept {
  std::uint64_t n = 0;
  // Sums the counters of every part's Compiler.
  for (Compiler const& c : parts) n += c.fullCompiles;
  return n;
}

std::uint64_t CoupledCompiler::rankOneCompiles() const noexcept {
  std::uint64_t n = 0;
  for (Compiler const& c : parts) n += c.rankOneCompiles;
  return n;
}

}  // namespace dk
