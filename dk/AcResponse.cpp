#include "dk/AcResponse.h"

#include <cmath>

namespace dk {
namespace {

using C = std::complex<double>;

struct CMat {
  int n = 0;
  std::vector<C> a;
  explicit CMat(int size) : n(size), a(std::size_t(size) * std::size_t(size)) {}
  C& operator()(int i, int j) { return a[std::size_t(i) * std::size_t(n) + std::size_t(j)]; }
};

// Admittance t as a transconductance: current t * (V(ca) - V(cb)) from a to b; ground terms left out.
void stamp(CMat& Y, int a, int b, int ca, int cb, C t) {
  if (a > 0 && ca > 0) Y(a - 1, ca - 1) += t;
  if (a > 0 && cb > 0) Y(a - 1, cb - 1) -= t;
  if (b > 0 && ca > 0) Y(b - 1, ca - 1) -= t;
  if (b > 0 && cb > 0) Y(b - 1, cb - 1) += t;
}

// Row at or below k with the strictly largest modulus in column k.
int pivotRow(CMat& Y, int k) {
  int p = k;
  double best = std::abs(Y(k, k));
  for (int r = k + 1; r < Y.n; ++r) {
    double const m = std::abs(Y(r, k));
    if (m > best) {
      best = m;
      p = r;
    }
  }
  return p;
}

// Complex Gauss-Jordan inverse; no singularity threshold.
CMat invertComplex(CMat m) {
  int const n = m.n;
  CMat I(n);
  for (int k = 0; k < n; ++k) I(k, k) = 1.0;
  for (int k = 0; k < n; ++k) {
    int const p = pivotRow(m, k);
    if (p != k)
      for (int j = 0; j < n; ++j) {
        std::swap(m(k, j), m(p, j));
        std::swap(I(k, j), I(p, j));
      }
    C const r = 1.0 / m(k, k);
    for (int j = 0; j < n; ++j) {
      m(k, j) *= r;
      I(k, j) *= r;
    }
    for (int l = 0; l < n; ++l) {
      C const f = m(l, k);
      if (l == k || f == C(0.0)) continue;
      for (int j = 0; j < n; ++j) {
        m(l, j) -= f * m(k, j);
        I(l, j) -= f * I(k, j);
      }
    }
  }
  return I;
}

// Y V = b by Gaussian elimination with partial pivoting on the modulus; b becomes V.
void solveComplex(CMat& Y, std::vector<C>& b) {
  int const n = Y.n;
  for (int k = 0; k < n; ++k) {
    int const p = pivotRow(Y, k);
    if (p != k) {
      for (int j = 0; j < n; ++j) std::swap(Y(k, j), Y(p, j));
      std::swap(b[k], b[p]);
    }
    C const r = 1.0 / Y(k, k);
    for (int i = k + 1; i < n; ++i) {
      C const l = Y(i, k) * r;
      if (l == C(0.0)) continue;
      for (int j = k + 1; j < n; ++j) Y(i, j) -= l * Y(k, j);
      b[i] -= l * b[k];
    }
  }
  for (int i = n - 1; i >= 0; --i) {
    C s = b[i];
    for (int j = i + 1; j < n; ++j) s -= Y(i, j) * b[j];
    b[i] = s / Y(i, i);
  }
}

}  // namespace

std::complex<double> acResponse(Net const& net, std::vector<Mat> const& G,
                                std::vector<std::pair<std::int32_t, std::int32_t>> const& blocks, double f, int input,
                                int nodeP, int nodeN) {
  int const n = net.count;
  double const w = 6.283185307179586 * f;
  C const jw(0.0, w);
  CMat Y(n);
  std::vector<C> b(static_cast<std::size_t>(n));

  for (R2 const& r : net.res) stamp(Y, r.a, r.b, r.a, r.b, C(1.0 / r.v));
  for (R2 const& c : net.caps) stamp(Y, c.a, c.b, c.a, c.b, jw * c.v);
  for (Src const& s : net.srcs) {
    if (s.node <= 0) continue;
    Y(s.node - 1, s.node - 1) += 1.0 / s.rs;
    if (s.in == input) b[s.node - 1] += 1.0 / s.rs;
  }
  for (VC const& v : net.vcs) stamp(Y, v.a, v.b, v.ca, v.cb, C(v.g));
  for (Cpl const& g : net.cpls) {
    int const nw = int(g.windings.size());
    if (g.L.rows != nw || g.L.cols != nw) continue;  // malformed group: not stamped
    CMat Z(nw);
    for (int i = 0; i < nw; ++i)
      for (int j = 0; j < nw; ++j) Z(i, j) = jw * g.L(i, j);
    CMat const Gam = invertComplex(std::move(Z));
    for (int i = 0; i < nw; ++i)
      for (int j = 0; j < nw; ++j)
        stamp(Y, g.windings[i].first, g.windings[i].second, g.windings[j].first, g.windings[j].second,
              Gam.a[std::size_t(i) * std::size_t(nw) + std::size_t(j)]);
  }
  std::size_t const nb = std::min(G.size(), blocks.size());
  int const nPorts = int(net.ports.size());
  for (std::size_t k = 0; k < nb; ++k) {
    auto const [first, size] = blocks[k];
    Mat const& Gk = G[k];
    if (first < 0 || size <= 0 || first + size > nPorts || Gk.rows < size || Gk.cols < size)
      continue;  // block outside the port list: ignored rather than read out of bounds
    for (int r = 0; r < size; ++r)
      for (int c = 0; c < size; ++c) {
        double const t = Gk(r, c);
        if (t == 0.0) continue;
        Port const& pr = net.ports[std::size_t(first + r)];
        Port const& pc = net.ports[std::size_t(first + c)];
        stamp(Y, pr.a, pr.b, pc.a, pc.b, C(t));
      }
  }
  for (int k = 0; k < n; ++k)
    if (Y(k, k).real() == 0.0 && Y(k, k).imag() == 0.0) Y(k, k) = 1e-12;

  solveComplex(Y, b);
  auto at = [&](int node) { return node > 0 && node <= n ? b[std::size_t(node - 1)] : C(0.0); };
  return at(nodeP) - at(nodeN);
}

}  // namespace dk
