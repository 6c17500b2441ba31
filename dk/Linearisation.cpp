#include "dk/Linearisation.h"

namespace dk {

Linearisation linearise(Runner const& runner) {
  Linearisation lin;
  lin.G.reserve(runner.devs.size());
  lin.blocks.reserve(runner.devs.size());
  for (Dev const& dev : runner.devs) {
    Mat g(dev.nPorts, dev.nPorts);
    for (int k = 0; k < dev.nPorts; ++k)
      for (int l = 0; l < dev.nPorts; ++l)
        g(k, l) = runner.jac[std::size_t(JAC_STRIDE) * std::size_t(dev.firstPort + k) + std::size_t(l)];
    lin.G.push_back(std::move(g));
    lin.blocks.emplace_back(dev.firstPort, dev.nPorts);
  }
  return lin;
}

}  // namespace dk
