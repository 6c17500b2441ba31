#pragma once
// Test helpers for the amplifier circuit: settled cores, node voltages read from the solver, and the
// small-signal response at the operating point.
#include <complex>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "amp/Core.h"
#include "dk/AcResponse.h"

namespace r318::probe {

// A core initialised and settled for 0.5 s with the default setting, one per rate, built once.
inline Core const& settled(double rate) {
  static std::map<double, Core> cores;
  auto it = cores.find(rate);
  if (it == cores.end()) {
    it = cores.emplace(rate, Core{}).first;
    it->second.init(rate, Parts{}, Setting{});
    it->second.settle(0.5, nullptr);
  }
  return it->second;
}

inline std::int32_t node(dk::Net const& net, std::string const& name) { return net.names.at(name); }

// Voltage of a node that has a capacitor to ground, from the solver's last reactive-branch voltages.
inline double groundedCapVolts(Core const& c, std::string const& name) {
  std::int32_t n = node(c.net, name);
  for (std::size_t k = 0; k < c.net.caps.size(); ++k)
    if (c.net.caps[k].a == n && c.net.caps[k].b == 0) return c.runner.branchVoltage(int(k));
  return std::nan("");
}

// The same, as preset in the history currents (before any sample ran): v = -x / gc.
inline double presetCapVolts(Core const& c, std::string const& name) {
  std::int32_t n = node(c.net, name);
  for (std::size_t k = 0; k < c.net.caps.size(); ++k)
    if (c.net.caps[k].a == n && c.net.caps[k].b == 0) return -c.runner.state.x[k] / c.runner.sys.gc[k];
  return std::nan("");
}

// V(a) / V(b) at f for a 1 V excitation of `input`, with the devices linearised at the core's state.
inline std::complex<double> transfer(Core const& c, double f, std::string const& a, std::string const& b = "0",
                                     int input = IN_INSTRUMENT) {
  std::vector<dk::Mat> G;
  std::vector<std::pair<std::int32_t, std::int32_t>> blocks;
  for (dk::Dev const& d : c.runner.devs) {
    dk::Mat m(d.nPorts, d.nPorts);
    for (int r = 0; r < d.nPorts; ++r)
      for (int q = 0; q < d.nPorts; ++q) m(r, q) = c.runner.jac[std::size_t(16 * (d.firstPort + r) + q)];
    G.push_back(m);
    blocks.emplace_back(d.firstPort, d.nPorts);
  }
  std::complex<double> va = dk::acResponse(c.net, G, blocks, f, input, node(c.net, a), 0);
  if (b == "0") return va;
  return va / dk::acResponse(c.net, G, blocks, f, input, node(c.net, b), 0);
}

inline double db(std::complex<double> h) { return 20 * std::log10(std::abs(h)); }

}  // namespace r318::probe
