// The params extension, host parameter events, and the editor's edits on their way to the host.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "plugin/Extensions.h"
#include "plugin/Plugin.h"

namespace r318 {

namespace {

bool validId(clap_id id) { return id < static_cast<clap_id>(NUM_PARAMS); }

void storeValue(Plugin& p, int id, double v) {
  p.shared.values[id].store(clampToRange(id, v));
  p.shared.valuesChanged = true;
}

const clap_host_params_t* hostParams(const Plugin& p) {
  if (!p.host || !p.host->get_extension) return nullptr;
  return static_cast<const clap_host_params_t*>(p.host->get_extension(p.host, CLAP_EXT_PARAMS));
}

void requestFlush(const Plugin& p) {
  const clap_host_params_t* params = hostParams(p);
  if (params && params->request_flush) params->request_flush(p.host);
}

// [main-thread]
uint32_t par_count(const clap_plugin_t*) { return NUM_PARAMS; }

// [main-thread]
bool par_info(const clap_plugin_t*, uint32_t index, clap_param_info_t* info) {
  if (!validId(index) || !info) return false;
  const ParamDef& d = PD[index];
  std::memset(info, 0, sizeof *info);
  info->id = index;
  const uint32_t stepped = CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM;
  info->flags = CLAP_PARAM_IS_AUTOMATABLE | (d.labels ? stepped : 0u);
  info->cookie = nullptr;
  std::snprintf(info->name, sizeof info->name, "%s", d.name);
  std::snprintf(info->module, sizeof info->module, "%s", "Sorvane R318-212II");
  info->min_value = d.min;
  info->max_value = d.max;
  info->default_value = d.def;
  return true;
}

// [main-thread]
bool par_value(const clap_plugin_t* plugin, clap_id id, double* out) {
  if (!validId(id) || !out) return false;
  *out = Plugin::from(plugin)->value(static_cast<int>(id));
  return true;
}

// [main-thread]
bool par_v2t(const clap_plugin_t*, clap_id id, double value, char* buffer, uint32_t size) {
  if (!validId(id) || (!buffer && size > 0)) return false;
  valueToText(static_cast<int>(id), value, buffer, size);
  return true;
}

// [main-thread]
bool par_t2v(const clap_plugin_t*, clap_id id, const char* text, double* out) {
  if (!validId(id) || !text || !out) return false;
  const double v = textToValue(static_cast<int>(id), text);
  // "nan" or "inf" parse as numbers; a host must never be handed one as a parameter value.
  if (!std::isfinite(v)) return false;
  *out = v;
  return true;
}

// [active ? audio-thread : main-thread]
void par_flush(const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out) {
  Plugin& p = *Plugin::from(plugin);
  apply_events(p, in);
  emit_gui(p, out);
  if (p.shared.active && p.wantedOversampling() != p.shared.activeOversampling) ask_main(p);
}

void pushValue(const clap_output_events_t* out, int param, double value) {
  clap_event_param_value_t ev{};
  ev.header = {sizeof ev, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  ev.param_id = static_cast<clap_id>(param);
  ev.cookie = nullptr;
  ev.note_id = -1;
  ev.port_index = -1;
  ev.channel = -1;
  ev.key = -1;
  ev.value = value;
  out->try_push(out, &ev.header);
}

void pushGesture(const clap_output_events_t* out, int param, bool begin) {
  clap_event_param_gesture_t ev{};
  ev.header = {sizeof ev, 0, CLAP_CORE_EVENT_SPACE_ID,
               static_cast<uint16_t>(begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END), 0};
  ev.param_id = static_cast<clap_id>(param);
  out->try_push(out, &ev.header);
}

}  // namespace

const clap_plugin_params_t EXT_PARAMS = {par_count, par_info, par_value, par_v2t, par_t2v, par_flush};

void apply_events(Plugin& p, const clap_input_events_t* in) {
  if (!in || !in->size || !in->get) return;
  const uint32_t n = in->size(in);
  for (uint32_t i = 0; i < n; ++i) {
    const clap_event_header_t* h = in->get(in, i);
    if (!h || h->space_id != CLAP_CORE_EVENT_SPACE_ID || h->type != CLAP_EVENT_PARAM_VALUE) continue;
    if (h->size < sizeof(clap_event_param_value_t)) continue;
    auto* ev = reinterpret_cast<const clap_event_param_value_t*>(h);
    // A NaN would pass the range clamp unchanged and poison the amplifier: skip it.
    if (!validId(ev->param_id) || std::isnan(ev->value)) continue;
    storeValue(p, static_cast<int>(ev->param_id), ev->value);
  }
}

void emit_gui(Plugin& p, const clap_output_events_t* out) {
  GuiEv e;
  while (p.edits.ring.pop(e)) {
    if (!out || !out->try_push) continue;  // dropped
    if (e.kind == GuiEv::VALUE)
      pushValue(out, e.param, e.value);
    else
      pushGesture(out, e.param, e.kind == GuiEv::GESTURE_BEGIN);
  }
}

void announceValues(const Plugin& p) {
  const clap_host_params_t* params = hostParams(p);
  if (params && params->rescan) params->rescan(p.host, CLAP_PARAM_RESCAN_VALUES);
}

double Plugin::readValue(int id) const { return id >= 0 && id < NUM_PARAMS ? value(id) : 0.0; }

void Plugin::setValue(int id, double v) {
  if (id < 0 || id >= NUM_PARAMS || std::isnan(v)) return;
  v = clampToRange(id, v);
  if (v == value(id)) return;
  storeValue(*this, id, v);
  // A host that never flushes fills the ring; the value counts all the same, only the host is not told.
  if (edits.gesture == id) {
    edits.ring.push({id, v, GuiEv::VALUE});
  } else if (edits.ring.room() >= 3) {  // a gesture of its own goes whole or not at all
    edits.ring.push({id, 0.0, GuiEv::GESTURE_BEGIN});
    edits.ring.push({id, v, GuiEv::VALUE});
    edits.ring.push({id, 0.0, GuiEv::GESTURE_END});
  }
  requestFlush(*this);
  if (id == P_OVERSAMPLING) pl_main(&clapPlugin);
}

void Plugin::gesture(int id, bool begin) {
  if (id < 0 || id >= NUM_PARAMS) return;
  if (begin) {
    if (edits.gesture >= 0) edits.ring.push({edits.gesture, 0.0, GuiEv::GESTURE_END});
    edits.gesture = id;
    edits.ring.push({id, 0.0, GuiEv::GESTURE_BEGIN});
  } else {
    if (edits.gesture != id) return;
    edits.ring.push({id, 0.0, GuiEv::GESTURE_END});
    edits.gesture = -1;
  }
  requestFlush(*this);
}

void Plugin::resetPeak() {
  shared.inputPeak.exchange(0.0);
  shared.peakResetRequested.exchange(true);
}

}  // namespace r318
