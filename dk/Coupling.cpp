// The interface solve. Every sum runs over the terms in the order of the full products written in the comments,
// leaving out only terms that are exactly zero, so its results do not depend on the zeros it skips.
#include "dk/Coupling.h"

#include "dk/Dense.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace dk {

void Coupling::set(std::int32_t ports, std::vector<PartMaps> partMaps, std::vector<Mat> hpi,
                   std::vector<std::int32_t> const& linkNode) {
  np = ports;
  maps = std::move(partMaps);
  partHpi = std::move(hpi);
  nw = std::int32_t(linkNode.size());
  H = Mat(nw, nw);
  Wd = Mat(nw, np);
  for (std::size_t s = 0; s < maps.size(); ++s) {
    PartMaps const& pt = maps[s];
    Mat const& c = partHpi[s];
    int const nd = int(pt.ports.size());
    for (int t = 0; t < pt.links; ++t)
      for (int u = 0; u < pt.links; ++u) H(pt.firstLink + t, pt.firstLink + u) = c(nd + t, nd + u);
  }
  std::vector<std::int32_t> owner(std::size_t(nw), -1);
  for (int t = 0; t < nw; ++t) {
    if (owner[std::size_t(t)] >= 0) continue;
    int best = t;
    for (int u = t + 1; u < nw; ++u)
      if (linkNode[std::size_t(u)] == linkNode[std::size_t(t)] && std::fabs(H(u, u)) < std::fabs(H(best, best)))
        best = u;
    for (int u = t; u < nw; ++u)
      if (linkNode[std::size_t(u)] == linkNode[std::size_t(t)]) owner[std::size_t(u)] = best;
  }
  std::vector<std::int32_t> copies;
  for (int t = 0; t < nw; ++t)
    if (owner[std::size_t(t)] != t) copies.push_back(t);
  nj = std::int32_t(copies.size());
  ends.clear();
  for (std::int32_t const k : copies) {
    std::int32_t const o = owner[std::size_t(k)];
    ends.push_back(o < k ? Ends{{o, k}, {1.0, -1.0}} : Ends{{k, o}, {-1.0, 1.0}});
  }
  sgnStart.assign(1, 0);
  sgnCopy.clear();
  sgnValue.clear();
  for (int t = 0; t < nw; ++t) {
    for (int c = 0; c < nj; ++c) {
      int const k = copies[std::size_t(c)];
      if (owner[std::size_t(k)] == t || k == t) {
        sgnCopy.push_back(c);
        sgnValue.push_back(k == t ? -1.0 : 1.0);
      }
    }
    sgnStart.push_back(std::int32_t(sgnCopy.size()));
  }
  Z = Mat(nj, nj);
  Zinv = Mat(nj, nj);
  Q = Mat(nw, nw);
  QW = Mat(nw, np);
  DQ = Mat(np, nw);
  Hpi = Mat(np, np);
  sums.assign(std::size_t(np), 0.0);
}

bool Coupling::couple() noexcept {
  for (std::size_t s = 0; s < maps.size(); ++s) {
    PartMaps const& pt = maps[s];
    Mat const& c = partHpi[s];
    int const nd = int(pt.ports.size());
    for (int t = 0; t < pt.links; ++t) {
      for (int u = 0; u < pt.links; ++u) H(pt.firstLink + t, pt.firstLink + u) = c(nd + t, nd + u);
      for (int b = 0; b < nd; ++b) Wd(pt.firstLink + t, pt.ports[std::size_t(b)]) = c(nd + t, b);
    }
  }
  // The interface voltages of the copies of one node agree: with q = Sgn j, Sgn^T (w0 + H Sgn j) = 0 gives
  // q = Q w0 with Q = -Sgn (Sgn^T H Sgn)^-1 Sgn^T.
  // Z(c, d) = sum_t sum_u sgn(t, c) H(t, u) sgn(u, d): column c of Sgn has two entries, at ends[c][0] < ends[c][1].
  for (int c = 0; c < nj; ++c) {
    Ends const& e = ends[std::size_t(c)];
    for (int d = 0; d < nj; ++d) {
      Ends const& f = ends[std::size_t(d)];
      double z = 0.0;
      for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y) z += e.sign[x] * H(e.link[x], f.link[y]) * f.sign[y];
      Z(c, d) = z;
    }
  }
  if (!invertInto(Z, Zinv)) return false;
  // Q(t, u) = -sum_c sum_d sgn(t, c) Zinv(c, d) sgn(u, d)
  for (int t = 0; t < nw; ++t)
    for (int u = 0; u < nw; ++u) {
      double q = 0.0;
      for (int x = sgnStart[std::size_t(t)]; x < sgnStart[std::size_t(t) + 1]; ++x)
        for (int y = sgnStart[std::size_t(u)]; y < sgnStart[std::size_t(u) + 1]; ++y)
          q += sgnValue[std::size_t(x)] * Zinv(sgnCopy[std::size_t(x)], sgnCopy[std::size_t(y)]) *
               sgnValue[std::size_t(y)];
      Q(t, u) = -q;
    }
  // QW(t, b) = sum_u Q(t, u) Wd(u, b), where row u of Wd is zero but for the device ports of u's part.
  std::fill(QW.data.begin(), QW.data.end(), 0.0);
  for (std::size_t s = 0; s < maps.size(); ++s) {
    PartMaps const& pt = maps[s];
    for (int t = 0; t < nw; ++t) {
      double* qw = QW.row(t);
      for (int u = pt.firstLink; u < pt.firstLink + pt.links; ++u) {
        double const q = Q(t, u);
        double const* wd = Wd.row(u);
        for (std::int32_t const b : pt.ports) qw[b] += q * wd[b];
      }
    }
  }
  // Each part's ports see the interface currents through its own Hpi block Dq: Hpi = own block + Dq QW,
  // DQ = Dq Q, row by row: sum(a, b) = sum_t Dq(a, t) QW(t, b).
  for (std::size_t s = 0; s < maps.size(); ++s) {
    PartMaps const& pt = maps[s];
    Mat const& c = partHpi[s];
    int const nd = int(pt.ports.size());
    for (int a = 0; a < nd; ++a) {
      int const ga = pt.ports[std::size_t(a)];
      double* h = Hpi.row(ga);
      double* dq = DQ.row(ga);
      std::fill(sums.begin(), sums.end(), 0.0);
      std::fill(dq, dq + nw, 0.0);
      for (int t = 0; t < pt.links; ++t) {
        double const d = c(a, nd + t);
        double const* qw = QW.row(pt.firstLink + t);
        double const* q = Q.row(pt.firstLink + t);
        for (int b = 0; b < np; ++b) sums[std::size_t(b)] += d * qw[b];
        for (int u = 0; u < nw; ++u) dq[u] += d * q[u];
      }
      std::fill(h, h + np, 0.0);
      for (int b = 0; b < nd; ++b) h[pt.ports[std::size_t(b)]] = c(a, b);
      for (int b = 0; b < np; ++b) h[b] += sums[std::size_t(b)];
    }
  }
  return true;
}

}  // namespace dk
