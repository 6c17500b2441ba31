#pragma once
// Which part of a circuit every element of a netlist belongs to, for compiling the circuit in parts. Outputs are
// not listed: each is computed in a part that sees both of its nodes. A node that elements of several parts
// share becomes an interface between them.
#include "dk/Net.h"

#include <cstdint>
#include <vector>

namespace dk {

struct Partition {
  std::int32_t count = 0;         // parts
  std::vector<std::int32_t> res;  // part of every element, parallel to the netlist's lists
  std::vector<std::int32_t> caps;
  std::vector<std::int32_t> cpls;
  std::vector<std::int32_t> srcs;
  std::vector<std::int32_t> ports;
  std::vector<std::int32_t> vcs;
  std::vector<std::int32_t> isrcs;

  // Puts every element that net gained since the last call into a new part.
  void close(Net const& net) {
    auto fill = [this](std::vector<std::int32_t>& of, std::size_t size) { of.resize(size, count); };
    fill(res, net.res.size());
    fill(caps, net.caps.size());
    fill(cpls, net.cpls.size());
    fill(srcs, net.srcs.size());
    fill(ports, net.ports.size());
    fill(vcs, net.vcs.size());
    fill(isrcs, net.isrcs.size());
    ++count;
  }

  // True when every element of net has a part below count.
  bool covers(Net const& net) const noexcept {
    auto ok = [this](std::vector<std::int32_t> const& of, std::size_t size) {
      if (of.size() != size) return false;
      for (std::int32_t const p : of)
        if (p < 0 || p >= count) return false;
      return true;
    };
    return ok(res, net.res.size()) && ok(caps, net.caps.size()) && ok(cpls, net.cpls.size()) &&
           ok(srcs, net.srcs.size()) && ok(ports, net.ports.size()) && ok(vcs, net.vcs.size()) &&
           ok(isrcs, net.isrcs.size());
  }
};

}  // namespace dk
