#include "dk/Compiler.h"

#include "dk/Dense.h"

#include <algorithm>
#include <cmath>

namespace dk {
namespace {

// Conductance G between nodes a and b, ground terms left out (node k is row k - 1).
void stampG(Mat& M, int a, int b, double G) {
  if (a > 0) M(a - 1, a - 1) += G;
  if (b > 0) M(b - 1, b - 1) += G;
  if (a > 0 && b > 0) {
    M(a - 1, b - 1) -= G;
    M(b - 1, a - 1) -= G;
  }
}

// Transconductance g: current g * (V(ca) - V(cb)) leaving node a, entering node b.
void stampVC(Mat& M, int a, int b, int ca, int cb, double g) {
  auto add = [&](int r, int c, double val) {
    if (r > 0 && c > 0) M(r - 1, c - 1) += val;
  };
  add(a, ca, g);
  add(a, cb, -g);
  add(b, ca, -g);
  add(b, cb, g);
}

// e(a, b)^T S e(c, d).
double eSe(Mat const& S, int a, int b, int c, int d) {
  double s = 0.0;
  if (a > 0) {
    if (c > 0) s += S(a - 1, c - 1);
    if (d > 0) s -= S(a - 1, d - 1);
  }
  if (b > 0) {
    if (c > 0) s -= S(b - 1, c - 1);
    if (d > 0) s += S(b - 1, d - 1);
  }
  return s;
}

// e(a, b)^T S w for a dense w over the nodes.
double eSw(Mat const& S, int a, int b, std::vector<double> const& w) {
  double s = 0.0;
  int const n = S.rows;
  for (int j = 0; j < n; ++j) {
    if (w[j] == 0.0) continue;
    double e = 0.0;
    if (a > 0) e += S(a - 1, j);
    if (b > 0) e -= S(b - 1, j);
    s += e * w[j];
  }
  return s;
}

// Injection vector of input k: 1/rs at every source's node, g at b and -g at a of every current source.
std::vector<double> inputWeights(Net const& net, int nn, int k) {
  std::vector<double> w(std::size_t(nn), 0.0);
  for (Src const& s : net.srcs)
    if (s.in == k && s.node > 0) w[s.node - 1] += 1.0 / s.rs;
  for (ISrc const& s : net.isrcs)
    if (s.in == k) {
      if (s.b > 0) w[s.b - 1] += s.g;
      if (s.a > 0) w[s.a - 1] -= s.g;
    }
  return w;
}

template <class Pair>
void fillRows(Mat const& S, std::vector<Pair> const& rowsOf, Branches const& branches, Net const& net,
              std::vector<std::vector<double>> const& w, Mat& Hx, Mat& Hu, Mat& Hi) {
  int const nr = int(rowsOf.size());
  Hx = Mat(nr, int(branches.size()));
  Hu = Mat(nr, int(w.size()));
  Hi = Mat(nr, int(net.ports.size()));
  for (int l = 0; l < nr; ++l) {
    int const a = rowsOf[l].a;
    int const b = rowsOf[l].b;
    for (int m = 0; m < Hx.cols; ++m) Hx(l, m) = -eSe(S, a, b, branches[m].first, branches[m].second);
    for (int k = 0; k < Hu.cols; ++k) Hu(l, k) = eSw(S, a, b, w[k]);
    for (int q = 0; q < Hi.cols; ++q) Hi(l, q) = -eSe(S, a, b, net.ports[q].a, net.ports[q].b);
  }
}

struct PairAB {
  std::int32_t a, b;
};

// Element lists of equal length that connect the same node pairs, in the same order.
template <class T>
bool sameEnds(std::vector<T> const& x, std::vector<T> const& y) {
  for (std::size_t k = 0; k < x.size(); ++k)
    if (x[k].a != y[k].a || x[k].b != y[k].b) return false;
  return true;
}

bool sameMat(Mat const& x, Mat const& y) { return x.rows == y.rows && x.cols == y.cols && x.data == y.data; }

// Sherman-Morrison: S <- S - (delta / (1 + delta h)) (S e)(e^T S) for a conductance change delta across (a, b).
// False when the denominator nearly cancels; S is then partly updated and must be rebuilt.
bool rankOne(Mat& S, int a, int b, double delta, std::vector<double>& u, std::vector<double>& w) {
  int const n = S.rows;
  if (a == 0 && b == 0) return true;
  for (int r = 0; r < n; ++r) {
    u[r] = (a > 0 ? S(r, a - 1) : 0.0) - (b > 0 ? S(r, b - 1) : 0.0);
    w[r] = (a > 0 ? S(a - 1, r) : 0.0) - (b > 0 ? S(b - 1, r) : 0.0);
  }
  double const h = (a > 0 ? u[a - 1] : 0.0) - (b > 0 ? u[b - 1] : 0.0);
  double const den = 1.0 + delta * h;
  if (std::fabs(den) <= Compiler::DENOM_MIN) return false;
  double const coef = delta / den;
  for (int r = 0; r < n; ++r) {
    double const f = u[r] * coef;
    if (f == 0.0) continue;
    double* row = S.row(r);
    for (int j = 0; j < n; ++j) row[j] -= f * w[j];
  }
  return true;
}

}  // namespace

void compileSizes(Net const& net, double rate, Sys& sys, Branches& branches) {
  sys.nn = net.count;
  sys.np = std::int32_t(net.ports.size());
  sys.ny = std::int32_t(net.outs.size());
  sys.nc = std::int32_t(net.caps.size());
  sys.T = 1.0 / rate;
  sys.nu = 0;
  for (Src const& s : net.srcs) sys.nu = std::max(sys.nu, s.in + 1);
  for (ISrc const& s : net.isrcs) sys.nu = std::max(sys.nu, s.in + 1);

  branches.clear();
  sys.lStart.clear();
  for (R2 const& c : net.caps) branches.emplace_back(c.a, c.b);
  for (Cpl const& g : net.cpls) {
    sys.lStart.push_back(std::int32_t(branches.size()));
    for (auto const& w : g.windings) branches.push_back(w);
  }
  sys.nx = std::int32_t(branches.size());

  sys.gc.clear();
  for (R2 const& c : net.caps) sys.gc.push_back(c.v * 2.0 / sys.T);
  // Trapezoidal companion of coupled windings: Gamma = (T / 2) L^-1. A group whose L is singular or does not
  // match its windings gets an empty Gamma; compile then rejects the system.
  sys.gl.clear();
  for (Cpl const& g : net.cpls) {
    int const w = int(g.windings.size());
    Mat G = g.L;
    if (G.rows != w || G.cols != w || !invert(G)) {
      sys.gl.emplace_back();
      continue;
    }
    for (double& e : G.data) e *= sys.T * 0.5;
    sys.gl.push_back(std::move(G));
  }
}

void compileHead(Net const& net, double rate, Sys& sys, Branches& branches, Mat& M) {
  compileSizes(net, rate, sys, branches);
  M = Mat(sys.nn, sys.nn);
  for (R2 const& r : net.res) stampG(M, r.a, r.b, 1.0 / r.v);
  for (Src const& s : net.srcs)
    if (s.node > 0) M(s.node - 1, s.node - 1) += 1.0 / s.rs;
  for (VC const& c : net.vcs) stampVC(M, c.a, c.b, c.ca, c.cb, c.g);
  for (std::size_t k = 0; k < net.caps.size(); ++k) stampG(M, net.caps[k].a, net.caps[k].b, sys.gc[k]);
  for (std::size_t g = 0; g < net.cpls.size(); ++g) {
    Mat const& G = sys.gl[g];
    auto const& wd = net.cpls[g].windings;
    if (G.rows == 0) continue;
    for (int i = 0; i < G.rows; ++i)
      for (int j = 0; j < G.rows; ++j) {
        auto const [ai, bi] = wd[std::size_t(i)];
        auto const [aj, bj] = wd[std::size_t(j)];
        stampVC(M, ai, bi, aj, bj, G(i, j));
      }
  }
  // A node reached only through ports or controlled sources still gives an invertible matrix.
  for (int k = 0; k < sys.nn; ++k)
    if (M(k, k) == 0.0) M(k, k) = 1e-12;
}

namespace {

// What the rows of the transfer matrices are read against: each input's weights on the nodes, and the node pairs
// of the branches (x), the ports (p) and the outputs (y).
struct RowSets {
  std::vector<std::vector<double>> w;
  std::vector<PairAB> br, pr, yr;
};

RowSets rowSets(Net const& net, Sys const& sys, Branches const& branches) {
  RowSets r;
  for (int k = 0; k < sys.nu; ++k) r.w.push_back(inputWeights(net, sys.nn, k));
  for (auto const& [a, b] : branches) r.br.push_back({a, b});
  for (Port const& p : net.ports) r.pr.push_back({p.a, p.b});
  for (Out const& o : net.outs) r.yr.push_back({o.a, o.b});
  return r;
}

}  // namespace

void compileTail(Net const& net, Sys& sys, Branches const& branches, Mat const& S) {
  RowSets const r = rowSets(net, sys, branches);
  fillRows(S, r.br, branches, net, r.w, sys.Hxx, sys.Hxu, sys.Hxi);
  fillRows(S, r.pr, branches, net, r.w, sys.Hpx, sys.Hpu, sys.Hpi);
  fillRows(S, r.yr, branches, net, r.w, sys.Hyx, sys.Hyu, sys.Hyi);
  sys.finish();
  sys.ready = true;
}

Sys Compiler::compile(Net const& net, double newRate) {
  Sys sys;
  Branches branches;
  Mat M;
  compileHead(net, newRate, sys, branches, M);
  for (std::size_t g = 0; g < net.cpls.size(); ++g)
    if (!net.cpls[g].windings.empty() && sys.gl[g].rows == 0) {
      valid = false;
      return sys;
    }

  if (valid && newRate == rate && updates < maxUpdates && sameTopo(last, net)) {
    std::vector<int> changed;
    for (std::size_t k = 0; k < net.res.size(); ++k)
      if (!(net.res[k].v == last.res[k].v)) changed.push_back(int(k));
    bool ok = int(changed.size()) <= maxChanged;
    std::vector<double> u(std::size_t(inv.rows)), w(std::size_t(inv.rows));
    for (std::size_t c = 0; ok && c < changed.size(); ++c) {
      R2& old = last.res[changed[c]];
      double const Rn = net.res[changed[c]].v;
      // A NaN on either side also inverts in full: an update with it would poison S for good.
      if (!(std::min(old.v, Rn) >= R_RANK_ONE_MIN) || std::isnan(old.v) || std::isnan(Rn)) {
        ok = false;
        break;
      }
      ok = rankOne(inv, old.a, old.b, 1.0 / Rn - 1.0 / old.v, u, w);
      if (ok) old.v = Rn;
    }
    if (ok) {
      ++updates;
      ++rankOneCompiles;
      compileTail(net, sys, branches, inv);
      return sys;
    }
  }

  inv = M;
  if (!invert(inv)) {
    valid = false;
    return sys;
  }
  last = net;
  ++fullCompiles;
  valid = true;
  updates = 0;
  rate = newRate;
  compileTail(net, sys, branches, inv);
  return sys;
}

Variation Compiler::variation(std::vector<std::int32_t> const& resistors) const {
  Variation out;
  Sys s;
  Branches branches;
  compileSizes(last, rate, s, branches);
  auto const [w, br, pr, yr] = rowSets(last, s, branches);
  // H0 as compileTail computes it, block by block.
  int const c = s.nx + s.nu + s.np;
  out.H0 = Mat(s.nx + s.np + s.ny, c);
  std::vector<PairAB> rows;
  int r0 = 0;
  for (std::vector<PairAB> const* group : {&br, &pr, &yr}) {
    Mat Hx, Hu, Hi;
    fillRows(inv, *group, branches, last, w, Hx, Hu, Hi);
    for (int l = 0; l < Hx.rows; ++l) {
      double* row = out.H0.row(r0 + l);
      std::copy(Hx.row(l), Hx.row(l) + Hx.cols, row);
      std::copy(Hu.row(l), Hu.row(l) + Hu.cols, row + s.nx);
      std::copy(Hi.row(l), Hi.row(l) + Hi.cols, row + s.nx + s.nu);
    }
    r0 += Hx.rows;
    rows.insert(rows.end(), group->begin(), group->end());
  }
  int const k = int(resistors.size());
  out.U = Mat(out.H0.rows, k);
  out.V = Mat(k, c);
  out.K = Mat(k, k);
  for (int j = 0; j < k; ++j) {
    R2 const& e = last.res[std::size_t(resistors[std::size_t(j)])];
    out.R0.push_back(e.v);
    for (int l = 0; l < out.H0.rows; ++l)
      out.U(l, j) = eSe(inv, rows[std::size_t(l)].a, rows[std::size_t(l)].b, e.a, e.b);
    for (int m = 0; m < s.nx; ++m) out.V(j, m) = -eSe(inv, e.a, e.b, br[std::size_t(m)].a, br[std::size_t(m)].b);
    for (int m = 0; m < s.nu; ++m) out.V(j, s.nx + m) = eSw(inv, e.a, e.b, w[std::size_t(m)]);
    for (int m = 0; m < s.np; ++m)
      out.V(j, s.nx + s.nu + m) = -eSe(inv, e.a, e.b, pr[std::size_t(m)].a, pr[std::size_t(m)].b);
    for (int i = 0; i < k; ++i) {
      R2 const& f = last.res[std::size_t(resistors[std::size_t(i)])];
      out.K(i, j) = eSe(inv, f.a, f.b, e.a, e.b);
    }
  }
  out.H = out.H0;
  out.A = Mat(k, k);
  out.X = Mat(k, k);
  out.W = Mat(k, c);
  out.piv.assign(std::size_t(k), 0);
  out.moved.assign(std::size_t(k), 0);
  out.delta.assign(std::size_t(k), 0.0);
  return out;
}

// Only the resistors away from their compiled values take part: for the others d = 0, so their rows and columns of
// X are zero, and the moved ones' block of X is (I + D K)^-1 D over them alone.
bool Variation::move(double const* R) noexcept {
  int const k = size();
  int n = 0;  // resistors away from their compiled values
  for (int i = 0; i < k; ++i) {
    double const d = 1.0 / R[i] - 1.0 / R0[std::size_t(i)];
    if (!(R[i] > 0.0) || !std::isfinite(d)) return false;
    if (d != 0.0) {
      moved[std::size_t(n)] = i;
      delta[std::size_t(n++)] = d;
    }
  }
  // A = I + D K over the moved ones; row j of X^T = A^-1 (d_j e_j), a column of X = A^-1 D.
  for (int i = 0; i < n; ++i) {
    double* a = A.data.data() + std::size_t(i) * std::size_t(n);
    for (int j = 0; j < n; ++j)
      a[j] = delta[std::size_t(i)] * K(moved[std::size_t(i)], moved[std::size_t(j)]) + (i == j ? 1.0 : 0.0);
  }
  if (!luAny(n, A.data.data(), piv.data())) return false;
  for (int j = 0; j < n; ++j) {
    double* x = X.data.data() + std::size_t(j) * std::size_t(n);
    std::fill(x, x + n, 0.0);
    x[j] = delta[std::size_t(j)];
    lusAny(n, A.data.data(), piv.data(), x);
  }
  // W = X V over the moved ones
  int const c = V.cols;
  std::fill(W.data.begin(), W.data.end(), 0.0);
  for (int i = 0; i < n; ++i) {
    double* wr = W.row(i);
    for (int j = 0; j < n; ++j) {
      double const x = X.data[std::size_t(j) * std::size_t(n) + std::size_t(i)];
      double const* vr = V.row(moved[std::size_t(j)]);
      for (int m = 0; m < c; ++m) wr[m] += x * vr[m];
    }
  }
  // H = H0 - U W
  for (int l = 0; l < H.rows; ++l) {
    double* h = H.row(l);
    std::copy(H0.row(l), H0.row(l) + c, h);
    for (int i = 0; i < n; ++i) {
      double const u = U(l, moved[std::size_t(i)]);
      if (u == 0.0) continue;
      double const* wr = W.row(i);
      for (int m = 0; m < c; ++m) h[m] -= u * wr[m];
    }
  }
  return true;
}

bool Compiler::sameTopo(Net const& a, Net const& b) {
  if (a.count != b.count || a.res.size() != b.res.size() || a.caps.size() != b.caps.size() ||
      a.cpls.size() != b.cpls.size() || a.srcs.size() != b.srcs.size() || a.ports.size() != b.ports.size() ||
      a.outs.size() != b.outs.size() || a.vcs.size() != b.vcs.size() || a.isrcs.size() != b.isrcs.size())
    return false;
  if (!sameEnds(a.res, b.res) || !sameEnds(a.caps, b.caps) || !sameEnds(a.ports, b.ports) || !sameEnds(a.outs, b.outs))
    return false;
  for (std::size_t k = 0; k < a.caps.size(); ++k)
    if (!(a.caps[k].v == b.caps[k].v)) return false;
  for (std::size_t k = 0; k < a.srcs.size(); ++k)
    if (a.srcs[k].node != b.srcs[k].node || !(a.srcs[k].rs == b.srcs[k].rs) || a.srcs[k].in != b.srcs[k].in)
      return false;
  for (std::size_t k = 0; k < a.vcs.size(); ++k) {
    VC const& x = a.vcs[k];
    VC const& y = b.vcs[k];
    if (x.a != y.a || x.b != y.b || x.ca != y.ca || x.cb != y.cb || !(x.g == y.g)) return false;
  }
  for (std::size_t k = 0; k < a.isrcs.size(); ++k) {
    ISrc const& x = a.isrcs[k];
    ISrc const& y = b.isrcs[k];
    if (x.a != y.a || x.b != y.b || x.in != y.in || !(x.g == y.g)) return false;
  }
  for (std::size_t k = 0; k < a.cpls.size(); ++k)
    if (a.cpls[k].windings != b.cpls[k].windings || !sameMat(a.cpls[k].L, b.cpls[k].L)) return false;
  return true;
}

}  // namespace dk
