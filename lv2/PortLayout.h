#pragma once
// Port indices of the LV2 plug-ins, shared by the adapter and the generator of their Turtle description, so
// the two can never disagree. Control ports come first: a parameter has the same index in the mono and the
// stereo plug-in, and one editor serves both.
//
//   0 .. lead-1          parameter i, the i-th parameter of the CLAP params extension (lead: the first 27)
//   lead                 lv2:enabled, the bypass switch
//   lead+1               latency, an output
//   lead+2 ..            audio inputs, then audio outputs, `channels` of each
//   then                 free-wheeling, the host's word that it renders as fast as it can
//   then                 time, an atom input for the host's transport position
//   then                 the parameters after the first 27, in order
// Ports are only ever added at the end, so that those before keep the indices they always had.
#include <cstdint>

namespace r318lv2 {

struct PortLayout {
  static constexpr uint32_t LEADING_PARAMS = 27;  // the parameters there were when the other ports came

  uint32_t params;
  uint32_t channels;

  constexpr uint32_t lead() const { return params < LEADING_PARAMS ? params : LEADING_PARAMS; }
  constexpr uint32_t enabled() const { return lead(); }
  constexpr uint32_t latency() const { return lead() + 1; }
  constexpr uint32_t audioIn(uint32_t c) const { return lead() + 2 + c; }
  constexpr uint32_t audioOut(uint32_t c) const { return lead() + 2 + channels + c; }
  constexpr uint32_t freeWheeling() const { return lead() + 2 + 2 * channels; }
  constexpr uint32_t time() const { return lead() + 3 + 2 * channels; }
  constexpr uint32_t count() const { return params + 4 + 2 * channels; }

  // Parameter i's port, and the parameter of a port for which isParam holds.
  constexpr uint32_t param(uint32_t i) const { return i < lead() ? i : time() + 1 + (i - lead()); }
  constexpr uint32_t paramOf(uint32_t port) const { return port < lead() ? port : port - (time() + 1) + lead(); }
  constexpr bool isParam(uint32_t port) const { return port < lead() || (port > time() && port < count()); }
};

}  // namespace r318lv2
