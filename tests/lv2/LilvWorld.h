#pragma once
// The LV2 world of a test program as an LV2 host builds it with lilv: the bundle is found through LV2_PATH
// (the build's lv2-bundles/ folder before the system's), loaded once per program.
#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "lv2/Variants.h"

namespace r318lv2test {

inline constexpr char CLAP_ID[] = "com.wrenfield.sorvane-r318-212ii";

// One owned node; lilv's getters that return new nodes are wrapped in this.
class Node {
 public:
  explicit Node(LilvNode* n = nullptr) : n_(n) {}
  ~Node() { lilv_node_free(n_); }
  Node(Node&& o) noexcept : n_(o.n_) { o.n_ = nullptr; }
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  const LilvNode* get() const { return n_; }
  explicit operator bool() const { return n_ != nullptr; }
  std::string str() const { return n_ ? lilv_node_as_string(n_) : ""; }

 private:
  LilvNode* n_;
};

// URIs to numbers and back, as a host's urid:map and urid:unmap.
class UridMap {
 public:
  UridMap() {
    map_.handle = this;
    map_.map = [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*>(h)->map(uri); };
    unmap_.handle = this;
    unmap_.unmap = [](LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*>(h)->unmap(id); };
  }
  LV2_URID map(const char* uri) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < uris_.size(); ++i)
      if (uris_[i] == uri) return static_cast<LV2_URID>(i + 1);
    uris_.emplace_back(uri);
    return static_cast<LV2_URID>(uris_.size());
  }
  const char* unmap(LV2_URID id) {
    std::lock_guard<std::mutex> lock(mutex_);
    return id >= 1 && id <= uris_.size() ? uris_[id - 1].c_str() : nullptr;
  }
  LV2_URID_Map* lv2Map() { return &map_; }
  LV2_URID_Unmap* lv2Unmap() { return &unmap_; }

 private:
  std::mutex mutex_;
  std::vector<std::string> uris_;  // never shrinks, so returned strings stay valid
  LV2_URID_Map map_{};
  LV2_URID_Unmap unmap_{};
};

inline LilvWorld* world() {
  static LilvWorld* w = [] {
    setenv("LV2_PATH", (std::string(R318_LV2_DIR) + ":" + R318_LV2_SYSTEM_DIR).c_str(), 1);
    LilvWorld* created = lilv_world_new();
    lilv_world_load_all(created);
    return created;
  }();
  return w;
}

inline UridMap& urids() {
  static UridMap m;
  return m;
}

inline Node uri(const std::string& text) { return Node(lilv_new_uri(world(), text.c_str())); }

inline std::string pluginUri(uint32_t variant) { return r318lv2::pluginUri(CLAP_ID, r318lv2::VARIANTS[variant]); }

// The plug-in of `variant` (0 mono, 1 stereo) as lilv found it, or null.
inline const LilvPlugin* plugin(uint32_t variant) {
  const Node u = uri(pluginUri(variant));
  return lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world()), u.get());
}

}  // namespace r318lv2test
