// Loading a cabinet response and bringing its cabinets to the audio thread: the file is read on the main
// thread (errors reach the status at once), prepared and built for the running rate and bus on the builder
// thread, taken over by the audio thread between blocks; the cabinet it replaces comes back to be freed here.
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "amp/Cabinet.h"
#include "amp/CabinetResponse.h"
#include "amp/Rig.h"
#include "plugin/CabinetSide.h"
#include "plugin/Denormals.h"
#include "plugin/Plugin.h"

namespace r318 {

namespace {

bool stereoBus(const Plugin& p) { return p.shared.inputChannels > 1 && p.shared.outputChannels > 1; }

std::unique_ptr<Cabinet> cabinetFor(const ResponseAudio* audio, double rate, bool stereo) {
  if (!audio) return std::make_unique<Cabinet>();
  return buildCabinet(prepareResponse(*audio, rate), stereo);
}

void deleteCabinets(Cabinet* node) {
  while (node) {
    Cabinet* next = node->next;
    delete node;
    node = next;
  }
}

// [audio-thread] Lock-free push; the main thread pops the whole stack at once.
void retire(Plugin& p, Cabinet* cabinet) {
  Cabinet* head = p.cabinet.retired.load();
  do {
    cabinet->next = head;
  } while (!p.cabinet.retired.compare_exchange_weak(head, cabinet));
  ask_main(p);
}

// [builder-thread]
void build(Plugin* p, std::shared_ptr<const ResponseAudio> audio, double rate, bool stereo) {
  DenormalGuard guard;
  try {
    delete p->cabinet.pending.exchange(cabinetFor(audio.get(), rate, stereo).release());
    // A sleeping instance is called again to take it over.
    if (p->host && p->host->request_process) p->host->request_process(p->host);
  } catch (...) {
    // Out of memory: the response that played plays on.
  }
}

std::string fileName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string describeResponse(const std::string& name, const ResponseAudio& audio) {
  char figures[96];
  std::snprintf(figures, sizeof figures, " (%.1f kHz, %.0f ms, %s)", audio.rate / 1000.0,
                1000.0 * static_cast<double>(audio.frames()) / audio.rate, audio.stereo() ? "stereo" : "mono");
  return name + figures;
}

bool loadResponse(Plugin& p, const std::string& path) {
  ResponseAudio audio;
  std::string error;
  if (!readResponseFile(path, audio, error)) {
    p.cabinet.status = error;  // what played plays on
    return false;
  }
  unsigned long long hash = 0;
  hashFile(path, hash);
  p.cabinet.path = path;
  p.cabinet.name = fileName(path);
  p.cabinet.hash = hash;
  std::string status = describeResponse(p.cabinet.name, audio);
  useResponse(p, std::make_shared<const ResponseAudio>(std::move(audio)), std::move(status));
  return true;
}

void clearResponse(Plugin& p) {
  p.cabinet.path.clear();
  p.cabinet.name.clear();
  p.cabinet.hash = 0;
  useResponse(p, nullptr, "");
}

void useResponse(Plugin& p, std::shared_ptr<const ResponseAudio> audio, std::string status) {
  p.cabinet.audio = std::move(audio);
  p.cabinet.status = std::move(status);
  if (!p.shared.active) return;  // activation installs it
  if (p.cabinet.builder.joinable()) p.cabinet.builder.join();
  p.cabinet.builder = std::thread(build, &p, p.cabinet.audio, p.sampleRate, stereoBus(p));
}

void installCabinet(Plugin& p) {
  p.audio.rig->installCabinet(cabinetFor(p.cabinet.audio.get(), p.sampleRate, stereoBus(p)).release());
}

void stopCabinetBuilder(Plugin& p) {
  if (p.cabinet.builder.joinable()) p.cabinet.builder.join();
  delete p.cabinet.pending.exchange(nullptr);
  freeRetiredCabinets(p);
}

void freeRetiredCabinets(Plugin& p) { deleteCabinets(p.cabinet.retired.exchange(nullptr)); }

void exchangeCabinets(Plugin& p) {
  Rig& rig = *p.audio.rig;
  if (Cabinet* old = rig.takeRetiredCabinet()) retire(p, old);
  Cabinet* next = p.cabinet.pending.exchange(nullptr);
  if (!next || rig.offerCabinet(next)) return;
  // Not taken yet (a fade runs): it waits, unless a newer one came meanwhile.
  Cabinet* none = nullptr;
  if (!p.cabinet.pending.compare_exchange_strong(none, next)) retire(p, next);
}

}  // namespace r318
