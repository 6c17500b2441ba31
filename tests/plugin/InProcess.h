#pragma once
// Fixture for tests that watch the instance's own record while driving it through its CLAP calls:
// the plug-in is created in-process from the shell library, then used like any hosted instance.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "amp/Controls.h"
#include "amp/Rig.h"
#include "plugin/Extensions.h"
#include "plugin/Plugin.h"
#include "tools/host/r318host.h"

namespace r318test {

using Signal = std::vector<float>;

inline Signal sine(std::size_t n, double freq, double amplitude, double rate = 48000.0) {
  Signal s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * freq * i / rate));
  return s;
}

class InProcess : public ::testing::Test {
 protected:
  r318host::Host host;
  r318host::Instance inst{r318::createPlugin(host.clap()), host};
  r318::Plugin& p = *r318::Plugin::from(inst.plugin());
  r318host::InputEvents events;  // sent with the next block, then cleared

  // Activates; false when this build has no amplifier (the caller skips).
  bool activate(double rate = 48000.0, uint32_t maxFrames = 4096) {
    return inst.activate(rate, 1, maxFrames) && p.audio.rig->ready();
  }

  // Runs `left` (and `right`, when given, as a stereo input) through stereo or mono buffers in blocks
  // of `block`; returns the output channels.
  std::vector<Signal> run(const Signal& left, const Signal* right = nullptr, uint32_t block = 256,
                          uint32_t outChannels = 0) {
    const uint32_t inCh = right ? 2 : 1;
    const uint32_t outCh = outChannels ? outChannels : inCh;
    std::vector<Signal> out(outCh, Signal(left.size()));
    for (std::size_t pos = 0; pos < left.size(); pos += block) {
      const uint32_t n = static_cast<uint32_t>(std::min<std::size_t>(block, left.size() - pos));
      r318host::AudioBuffer in(inCh, n), o(outCh, n);
      for (uint32_t i = 0; i < n; ++i) {
        in.set(0, i, left[pos + i]);
        if (right) in.set(1, i, (*right)[pos + i]);
      }
      inst.process(r318host::Block{n, &in, &o, events.clap()});
      events.clear();
      for (uint32_t c = 0; c < outCh; ++c)
        for (uint32_t i = 0; i < n; ++i) out[c][pos + i] = o.channel32(c)[i];
    }
    return out;
  }
  Signal runMono(const Signal& in, uint32_t block = 256) { return run(in, nullptr, block)[0]; }

  // Runs `in` through this instance and `twin` block by block in turn, so that neither sees a pause in
  // processing long enough to reset it however slow the build. Returns {this output, twin output}.
  std::pair<Signal, Signal> lockstep(r318host::Instance& twin, const Signal& in, uint32_t block = 256) {
    Signal mine, theirs;
    for (std::size_t pos = 0; pos < in.size(); pos += block) {
      const Signal part(in.begin() + pos, in.begin() + std::min(in.size(), pos + block));
      const Signal a = runMono(part, block);
      r318host::AudioBuffer tin(1, part.size()), tout(1, part.size());
      for (std::size_t i = 0; i < part.size(); ++i) tin.set(0, i, part[i]);
      twin.process(tin, tout);
      mine.insert(mine.end(), a.begin(), a.end());
      theirs.insert(theirs.end(), tout.channel32(0), tout.channel32(0) + part.size());
    }
    return {mine, theirs};
  }
};

#define ACTIVATE_OR_SKIP(...)                                                  \
  do {                                                                         \
    if (!activate(__VA_ARGS__)) GTEST_SKIP() << "built without the amplifier"; \
  } while (0)

}  // namespace r318test
