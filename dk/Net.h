#pragma once
// A circuit as named nodes, linear elements, inputs, outputs and nonlinear ports. Values only, no sample rate.
// Node "0" is ground (index 0); every other name gets the next index at its first mention.
// A branch with nodes (a, b) has voltage V(a) - V(b) and its current flows through it from a to b.
#include "dk/Dev.h"
#include "dk/Mat.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dk {

// Resistor (ohms) or capacitor (farads); the list it sits in says which.
struct R2 {
  std::int32_t a = 0;
  std::int32_t b = 0;
  double v = 0.0;
};

// Circuit input: ideal source u[in] in series with rs from ground to node (node 0 makes it inert).
struct Src {
  std::int32_t node = 0;
  double rs = 1.0;
  std::int32_t in = 0;
};

// Input-driven current source: g * u[in] flows through it from a to b.
struct ISrc {
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int32_t in = 0;
  double g = 0.0;
};

// Voltage-controlled current source: g * (V(ca) - V(cb)) flows through it from a to b.
struct VC {
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int32_t ca = 0;
  std::int32_t cb = 0;
  double g = 0.0;
};

// Nonlinear port: the device sees V(a) - V(b) and draws its current from a to b.
struct Port {
  std::int32_t a = 0;
  std::int32_t b = 0;
};

// Output: V(a) - V(b).
struct Out {
  std::int32_t a = 0;
  std::int32_t b = 0;
};

// Magnetically coupled windings; L (henries) has one row and column per winding. One winding is an inductor.
struct Cpl {
  std::vector<std::pair<std::int32_t, std::int32_t>> windings;
  Mat L;
};

struct Net {
  std::map<std::string, std::int32_t, std::less<>> names;  // ground excluded
  std::int32_t count = 0;                                  // non-ground nodes so far
  std::vector<R2> res;
  std::vector<R2> caps;
  std::vector<Cpl> cpls;
  std::vector<Src> srcs;
  std::vector<Port> ports;
  std::vector<Out> outs;
  std::vector<VC> vcs;
  std::vector<ISrc> isrcs;

  static constexpr double R_MIN = 0.001;  // resistance floor of r, ohms

  std::int32_t n(std::string_view name);
  void r(std::string_view a, std::string_view b, double ohms);
  void c(std::string_view a, std::string_view b, double farads);
  std::int32_t port(std::string_view a, std::string_view b);
  void out(std::string_view a, std::string_view b);
  void coupled(std::vector<std::pair<std::string, std::string>> const& windings, Mat const& L);
};

}  // namespace dk
