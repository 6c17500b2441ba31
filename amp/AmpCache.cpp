// newAmp's process-wide cache of settled prototypes, keyed by (rate, os, engine). The lock is never held while a
// prototype is built, so two threads may build the same key at once; the first to finish enters the cache.
#include <map>
#include <mutex>
#include <tuple>

#include "amp/Amp.h"

namespace r318 {
namespace {

struct AmpCache {
  std::mutex mutex;
  std::map<std::tuple<double, int, dk::Engine>, std::unique_ptr<Amp>> prototypes;  // doubles compared exactly
};

// Lives until the process ends and is never destroyed, so no exit-time teardown races a late builder.
AmpCache& cache() {
  static AmpCache* const instance = new AmpCache;
  return *instance;
}

}  // namespace

std::unique_ptr<Amp> newAmp(double rate, int os, std::atomic<bool> const* abort, dk::Engine engine) {
  std::tuple<double, int, dk::Engine> const key{rate, os < 1 ? 1 : os, engine};
  AmpCache& c = cache();
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    auto const found = c.prototypes.find(key);
    if (found != c.prototypes.end()) return std::make_unique<Amp>(*found->second);
  }

  auto fresh = std::make_unique<Amp>();
  fresh->init(rate, std::get<1>(key), Parts{}, Setting{}, abort, engine);
  if (abort && abort->load()) return nullptr;

  std::unique_ptr<Amp> loser;  // destroyed after unlocking
  std::lock_guard<std::mutex> lock(c.mutex);
  std::unique_ptr<Amp>& slot = c.prototypes[key];
  if (!slot) {
    slot = std::move(fresh);
  } else {
    loser = std::move(fresh);
  }
  return std::make_unique<Amp>(*slot);
}

}  // namespace r318
