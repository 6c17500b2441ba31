// Feeds arbitrary bytes to the state loader, served in pieces of a size chosen by the first byte,
// then checks that every value stayed in its range and that the instance still saves.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "plugin/Extensions.h"
#include "plugin/Plugin.h"

namespace {

struct Input {
  const uint8_t* data;
  std::size_t size, pos, piece;
};

int64_t readPiece(const clap_istream_t* s, void* buffer, uint64_t size) {
  auto* in = static_cast<Input*>(s->ctx);
  const std::size_t n = std::min<std::size_t>({size, in->piece, in->size - in->pos});
  std::memcpy(buffer, in->data + in->pos, n);
  in->pos += n;
  return static_cast<int64_t>(n);
}

int64_t writeAll(const clap_ostream_t*, const void*, uint64_t size) { return static_cast<int64_t>(size); }

const clap_host_t HOST = {CLAP_VERSION,
                          nullptr,
                          "fuzz",
                          "",
                          "",
                          "",
                          [](const clap_host_t*, const char*) -> const void* { return nullptr; },
                          [](const clap_host_t*) {},
                          [](const clap_host_t*) {},
                          [](const clap_host_t*) {}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const clap_plugin_t* plugin = r318::createPlugin(&HOST);
  Input in{data + 1, size - 1, 0, static_cast<std::size_t>(data[0]) + 1};
  const clap_istream_t stream{&in, readPiece};
  r318::EXT_STATE.load(plugin, &stream);
  const r318::Plugin& p = *r318::Plugin::from(plugin);
  for (int id = 0; id < r318::NUM_PARAMS; ++id) {
    const double v = p.value(id);
    if (!(v >= r318::PD[id].min && v <= r318::PD[id].max)) std::abort();
  }
  const double peak = p.shared.inputPeak;
  if (!(peak >= 0.0 && peak <= 1000.0)) std::abort();
  const clap_ostream_t out{nullptr, writeAll};
  if (!r318::EXT_STATE.save(plugin, &out)) std::abort();
  plugin->destroy(plugin);
  return 0;
}
