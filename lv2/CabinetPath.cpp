#include "lv2/CabinetPath.h"

#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "lv2/Features.h"
#include "lv2/Variants.h"

namespace r318lv2 {

void CabinetPath::prepare(LV2_URID_Map* map, const clap_plugin_t* plugin, const LV2_Log_Log* log) noexcept {
  plugin_ = plugin;
  log_ = log;
  ext_ = static_cast<const r318_plugin_cabinet_response_t*>(plugin->get_extension(plugin, R318_EXT_CABINET_RESPONSE));
  if (!map) return;
  auto id = [map](const char* uri) { return map->map(map->handle, uri); };
  types_.prepare(map);
  setClass_ = id(LV2_PATCH__Set);
  propertyKey_ = id(LV2_PATCH__property);
  valueKey_ = id(LV2_PATCH__value);
  key_ = id(cabinetResponseUri(plugin->desc->id).c_str());
  pathType_ = id(LV2_ATOM__Path);
  stringType_ = id(LV2_ATOM__String);
  uridType_ = id(LV2_ATOM__URID);
  warning_ = id(LV2_LOG__Warning);
}

bool CabinetPath::read(const LV2_Atom_Sequence* events) noexcept {
  if (!ext_ || !setClass_) return false;
  forEachObject(events, types_, objectCopy_, [this](const LV2_Atom_Object* object, int64_t) {
    if (object->body.otype == setClass_) take(object);
  });
  return unsent_ && publish();
}

// A path, or a string some hosts send in its place, terminated within its size.
void CabinetPath::take(const LV2_Atom_Object* set) noexcept {
  const LV2_Atom* property = nullptr;
  const LV2_Atom* value = nullptr;
  lv2_atom_object_get(set, propertyKey_, &property, valueKey_, &value, 0);
  if (!property || property->type != uridType_ || property->size < sizeof(LV2_URID)) return;
  if (reinterpret_cast<const LV2_Atom_URID*>(property)->body != key_) return;
  if (!value || (value->type != pathType_ && value->type != stringType_)) return;
  if (value->size == 0 || value->size > MAX_PATH) return;
  const auto* text = reinterpret_cast<const char*>(value + 1);
  if (text[value->size - 1] != '\0') return;
  std::memcpy(staged_, text, value->size);
  unsent_ = true;
}

// The slot is the main thread's while it reads; the path stays staged for the next run then.
bool CabinetPath::publish() noexcept {
  uint8_t state = slot_.load(std::memory_order_relaxed);
  do {
    if (state != EMPTY && state != FULL) return false;
  } while (!slot_.compare_exchange_weak(state, WRITING, std::memory_order_acquire, std::memory_order_relaxed));
  std::memcpy(handed_, staged_, std::strlen(staged_) + 1);
  slot_.store(FULL, std::memory_order_release);
  unsent_ = false;
  return true;
}

void CabinetPath::apply() {
  uint8_t full = FULL;
  if (!slot_.compare_exchange_strong(full, READING, std::memory_order_acquire, std::memory_order_relaxed)) return;
  const std::string path = handed_;
  slot_.store(EMPTY, std::memory_order_release);
  if (!load(path.c_str()) && log_ && warning_) log_->printf(log_->handle, warning_, "%s\n", status().c_str());
}

bool CabinetPath::load(const char* path) { return ext_ && ext_->load(plugin_, path); }

std::string CabinetPath::path() const { return ext_ ? text(ext_->path) : std::string(); }

std::string CabinetPath::status() const { return ext_ ? text(ext_->status) : std::string(); }

std::string CabinetPath::text(uint32_t(CLAP_ABI* read)(const clap_plugin_t*, char*, uint32_t)) const {
  std::vector<char> out(read(plugin_, nullptr, 0) + 1);
  read(plugin_, out.data(), static_cast<uint32_t>(out.size()));
  return out.data();
}

namespace {

// A path as the host maps it for a state (`abstract` true) or back; unchanged when the host maps none.
std::string mapped(const std::string& path, bool abstract, const LV2_Feature* const* features) {
  const auto* map = featureTable(features, LV2_STATE__mapPath, &LV2_State_Map_Path::abstract_path);
  if (!map || !map->absolute_path) return path;
  char* text = abstract ? map->abstract_path(map->handle, path.c_str()) : map->absolute_path(map->handle, path.c_str());
  if (!text) return path;
  std::string out = text;
  if (const auto* release = featureTable(features, LV2_STATE__freePath, &LV2_State_Free_Path::free_path))
    release->free_path(release->handle, text);
  else
    std::free(text);
  return out;
}

}  // namespace

LV2_State_Status CabinetPath::save(LV2_State_Store_Function store, LV2_State_Handle handle,
                                   const LV2_Feature* const* features) {
  const std::string loaded = path();
  if (loaded.empty() || !key_) return LV2_STATE_SUCCESS;
  const std::string value = mapped(loaded, true, features);
  return store(handle, key_, value.c_str(), value.size() + 1, pathType_, LV2_STATE_IS_POD);
}

bool CabinetPath::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                          const LV2_Feature* const* features) {
  if (!key_) return false;
  std::size_t size = 0;
  uint32_t type = 0, flags = 0;
  const auto* text = static_cast<const char*>(retrieve(handle, key_, &size, &type, &flags));
  if (!text || size == 0 || (type != pathType_ && type != stringType_)) return false;
  load(mapped(std::string(text, strnlen(text, size)), false, features).c_str());
  return true;
}

}  // namespace r318lv2
