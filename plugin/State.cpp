// Saved state: one "id=value" line per parameter and one for the input peak, plain text, no header, then the
// cabinet response's lines (CabinetState.cpp) when one is loaded.
// Old states load because ids never change, unknown lines are skipped and missing ids take defaults.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "amp/InputReference.h"
#include "plugin/CLocale.h"
#include "plugin/Extensions.h"
#include "plugin/Plugin.h"

namespace r318 {

namespace {

constexpr int PEAK_ID = 999;
constexpr std::size_t MAX_STATE = 4 << 20;             // a cabinet response's copy takes up to a megabyte
constexpr double MAX_PEAK = InputReference::MAX_PEAK;  // a loaded peak is capped as the running one

bool writeAll(const clap_ostream_t* stream, const char* data, std::size_t len) {
  for (std::size_t done = 0; done < len;) {
    const int64_t n = stream->write(stream, data + done, static_cast<uint64_t>(len - done));
    if (n <= 0) return false;
    // A stream claiming more than it was given must not move us past the buffer.
    done += static_cast<std::size_t>(std::min<int64_t>(n, static_cast<int64_t>(len - done)));
  }
  return true;
}

// [main-thread]
bool st_save(const clap_plugin_t* plugin, const clap_ostream_t* stream) {
  if (!stream || !stream->write) return false;
  const Plugin& p = *Plugin::from(plugin);
  char text[1024];
  int len = 0;
  {
    CLocale c;
    for (int id = 0; id < NUM_PARAMS; ++id)
      len += std::snprintf(text + len, sizeof text - len, "%d=%.17g\n", id, p.value(id));
    len += std::snprintf(text + len, sizeof text - len, "%d=%.17g\n", PEAK_ID, p.shared.inputPeak.load());
  }
  std::string cabinet;
  try {
    cabinet = cabinetStateText(p);
  } catch (...) {
    return false;  // out of memory
  }
  return writeAll(stream, text, static_cast<std::size_t>(len)) && writeAll(stream, cabinet.data(), cabinet.size());
}

// Reads everything the stream gives; false when it exceeds the size limit.
bool readAll(const clap_istream_t* stream, std::string& text) {
  char chunk[256];
  for (;;) {
    const int64_t n = stream->read(stream, chunk, sizeof chunk);
    if (n <= 0) return true;  // end and error alike: use what was read
    text.append(chunk, static_cast<std::size_t>(std::min<int64_t>(n, sizeof chunk)));
    if (text.size() > MAX_STATE) return false;
  }
}

struct Line {
  long id;
  double value;
};

// "id=value"; false for a line without "=". Missing numbers read as 0.
bool parseLine(const std::string& line, Line& out) {
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  const std::string idText = line.substr(0, eq);
  out.id = std::strtol(idText.c_str(), nullptr, 10);
  out.value = leadingNumber(line.c_str() + eq + 1);
  return true;
}

void applyLine(Plugin& p, const Line& l, bool seen[NUM_PARAMS]) {
  if (l.id == PEAK_ID) {
    p.shared.inputPeak = std::isfinite(l.value) && l.value > 0.0 ? std::min(l.value, MAX_PEAK) : 0.0;
  } else if (l.id >= 0 && l.id < NUM_PARAMS && std::isfinite(l.value)) {
    const int id = static_cast<int>(l.id);
    p.shared.values[id].store(clampToRange(id, l.value));
    seen[id] = true;
  }
}

// The text after "=", without a carriage return at the end.
std::string valueText(const std::string& line) {
  std::string value = line.substr(line.find('=') + 1);
  if (!value.empty() && value.back() == '\r') value.pop_back();
  return value;
}

// Applies every line of `text`; ids it does not name take their defaults. The cabinet's lines go to `cabinet`.
void applyText(Plugin& p, const std::string& text, CabinetStateReader& cabinet) {
  bool seen[NUM_PARAMS] = {};
  p.shared.inputPeak = 0.0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    Line l;
    if (parseLine(line, l) && !cabinet.take(l.id, valueText(line))) applyLine(p, l, seen);
    start = end + 1;
  }
  for (int id = 0; id < NUM_PARAMS; ++id) {
    if (seen[id]) continue;
    // States from before the automatic reference existed keep the fixed reference they were made with.
    p.shared.values[id].store(id == P_INPUT_REFERENCE ? 1.0 : PD[id].def);
  }
}

// [main-thread]
bool st_load(const clap_plugin_t* plugin, const clap_istream_t* stream) {
  if (!stream || !stream->read) return false;
  Plugin& p = *Plugin::from(plugin);
  std::string text;
  if (!readAll(stream, text)) return false;

  double before[NUM_PARAMS];
  for (int id = 0; id < NUM_PARAMS; ++id) before[id] = p.value(id);
  CabinetStateReader cabinet;
  applyText(p, text, cabinet);
  try {
    cabinet.apply(p);
  } catch (...) {
    p.cabinet.status = "the response could not be loaded: out of memory";
  }
  p.shared.valuesChanged = true;
  if (p.shared.active && p.wantedOversampling() != p.shared.activeOversampling) ask_main(p);
  // Hosts cache parameter values; a load that changed any of them must say so.
  for (int id = 0; id < NUM_PARAMS; ++id) {
    if (p.value(id) != before[id]) {
      announceValues(p);
      break;
    }
  }
  return true;
}

}  // namespace

const clap_plugin_state_t EXT_STATE = {st_save, st_load};

}  // namespace r318
