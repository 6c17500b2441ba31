#pragma once
// The interface solve of a circuit compiled in parts (Coupled.h): from every part's port-current matrix, the law
// of the interface currents q = Q w0 + QW i, the interface share DQ of the port voltages and the effective
// port-current matrix Hpi of the whole circuit. set() sizes everything and picks the owners; couple() allocates
// nothing, so that new values of a part can be coupled again while the circuit runs.
#include "dk/Mat.h"

#include <cstdint>
#include <vector>

namespace dk {

// Global indices of a part's local states, inputs, device ports and outputs, and its run of interface ports.
struct PartMaps {
  std::vector<std::int32_t> states, inputs, ports, outs;
  std::int32_t firstLink = 0;
  std::int32_t links = 0;
};

struct Coupling {
  std::int32_t nw = 0;         // interface ports of all parts
  std::int32_t np = 0;         // device ports of the whole circuit
  std::vector<PartMaps> maps;  // every part's
  std::vector<Mat> partHpi;    // every part's Hpi over its device ports, then its interface ports
  // Every copy of a shared node is joined to the node's owner port by an unknown current: sgn(owner, c) = 1,
  // sgn(copy, c) = -1. By interface port, the copies c with sgn(t, c) not zero, ascending, and the signs.
  std::vector<std::int32_t> sgnStart;  // nw + 1 entries
  std::vector<std::int32_t> sgnCopy;
  std::vector<double> sgnValue;
  std::int32_t nj = 0;  // copies
  struct Ends {         // a copy's two entries of Sgn, the lower interface port first
    std::int32_t link[2];
    double sign[2];
  };
  std::vector<Ends> ends;
  Mat H, Wd;    // interface-by-interface and interface-by-device blocks of the parts
  Mat Z, Zinv;  // Sgn^T H Sgn and its inverse
  Mat Q, QW, DQ, Hpi;
  std::vector<double> sums;  // scratch, np

  // Sizes every matrix for these parts (their maps and compiled Hpi) and picks every shared node's owner: the
  // port of lowest self-impedance, which keeps the interface system well conditioned.
  void set(std::int32_t ports, std::vector<PartMaps> partMaps, std::vector<Mat> hpi,
           std::vector<std::int32_t> const& linkNode);
  // Q, QW, DQ and Hpi from partHpi. False when the interface system is singular.
  bool couple() noexcept;
};

}  // namespace dk
