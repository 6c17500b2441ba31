#pragma once
// Port indices of the LV2 plug-ins, shared by the adapter and the generator of their Turtle description, so
// the two can never disagree. Control ports come first: a parameter has the same index in the mono and the
// stereo plug-in, and one editor serves both.
//
//   0 .. params-1        parameter i, the i-th parameter of the CLAP params extension
//   params               lv2:enabled, the bypass switch
//   params+1             latency, an output
//   params+2 ..          audio inputs, then audio outputs, `channels` of each
//   then                 free-wheeling, the host's word that it renders as fast as it can
//   then                 time, an atom input for the host's transport position
// Ports are only ever added at the end, so that those before keep the indices they always had.
#include <cstdint>

namespace r318lv2 {

struct PortLayout {
  uint32_t params;
  uint32_t channels;

  constexpr uint32_t enabled() const { return params; }
  constexpr uint32_t latency() const { return params + 1; }
  constexpr uint32_t audioIn(uint32_t c) const { return params + 2 + c; }
  constexpr uint32_t audioOut(uint32_t c) const { return params + 2 + channels + c; }
  constexpr uint32_t freeWheeling() const { return params + 2 + 2 * channels; }
  constexpr uint32_t time() const { return params + 3 + 2 * channels; }
  constexpr uint32_t count() const { return params + 4 + 2 * channels; }

  constexpr bool isParam(uint32_t port) const { return port < params; }
};

}  // namespace r318lv2
