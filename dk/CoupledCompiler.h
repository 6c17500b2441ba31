#pragma once
// Netlist and partition -> a system compiled in parts (Coupled.h). Each part keeps its own Compiler, so that a
// recompile after resistor changes updates each part by rank-one steps as a whole compile would. Resistors named
// variable at compile can later take new values in the compiled system in place (retune): every part that holds
// some follows them by its Variation, and the interface solve is made again; nothing is allocated.
#include "dk/Compiler.h"
#include "dk/Coupled.h"
#include "dk/Coupling.h"
#include "dk/Net.h"
#include "dk/Partition.h"
#include "dk/Sys.h"

#include <cstdint>
#include <vector>

namespace dk {

struct CoupledCompiler {
  // One part's rows of the products pre and post, from its stacked transfer matrix H (Variation's layout).
  struct PartRows {
    std::int32_t nx = 0, nu = 0, np = 0, ny = 0;
    std::vector<double> gc;  // the part's companions, for its history rows
    std::vector<Mat> gl;
    std::vector<std::int32_t> lStart;
    Banded::Spans preSpans{}, postSpans{};
    std::vector<std::int32_t> preTo, postTo;                            // H's columns in the products' column order
    Mat pre, post;                                                      // the rows, in the products' column order
    std::int32_t preBlock = 0, preRun = 0, postBlock = 0, postRun = 0;  // where the appends put them
    std::vector<double> history;                                        // scratch of a winding group's rows

    void set(Sys const& part, PartMaps const& maps);
    // pre = [Hpx Hpu], post = the next history currents and the outputs, from H.
    void fill(Mat const& H) noexcept;
  };
  // A part that holds variable resistors.
  struct Tuned {
    std::int32_t part = 0;
    std::vector<std::int32_t> which;  // positions in compile's variable list
    Variation variation;
    std::vector<double> R;     // the values H is at
    std::vector<double> next;  // scratch of retune
    bool moved = false;
  };

  std::vector<Compiler> parts;
  ShapedKernels kernels;  // specialised products and routes the compiled system takes where they fit
  std::vector<PartRows> rows;
  std::vector<Tuned> tuned;
  Coupling coupling;
  Mat joinedQ;  // [Q QW], scratch of retune

  // A system with ready false when the partition does not cover net, an output's nodes meet in no part, a
  // part's nodal matrix or the interface system is singular. `variable` lists resistors of net (indices into
  // net.res) that retune may move later.
  Sys compile(Net const& net, Partition const& partition, double rate, std::vector<std::int32_t> const& variable = {});
  // The variable resistors (in compile's order) take the values `ohms` in sys, the system the last compile gave
  // (or a copy of it, as a Runner holds). Allocates nothing. False, with sys unchanged, when a value is not
  // positive or the circuit would be singular. An entry that left the patterns kept at compile (which hold every
  // entry that any values can make not zero) cannot be stored: it is counted in patternMisses.
  bool retune(Sys& sys, double const* ohms) noexcept;
  std::uint64_t patternMisses = 0;
  std::uint64_t fullCompiles() const noexcept;
  std::uint64_t rankOneCompiles() const noexcept;

 private:
  void keepPatterns(std::vector<Mat>& preMask, std::vector<Mat>& postMask, Mat& qMask, Mat& dqMask);
  void portBlock(Tuned const& t) noexcept;  // the part's Hpi in the coupling from its H
};

}  // namespace dk
