#include "face/PresetIndex.h"

#include "clapcompat/ClapCompat.h"

namespace r318face {

namespace {

// One provider's session: the locations it declares, then the presets of those inside the module.
struct Crawl {
  bool inModule = false;  // a location of kind "plugin" was declared
  std::vector<IndexedPreset> presets;
};

Crawl& crawlOf(const clap_preset_discovery_indexer_t* ix) { return *static_cast<Crawl*>(ix->indexer_data); }
Crawl& crawlOf(const clap_preset_discovery_metadata_receiver_t* r) { return *static_cast<Crawl*>(r->receiver_data); }

clap_preset_discovery_indexer_t indexerFor(Crawl& crawl) {
  clap_preset_discovery_indexer_t ix{};
  ix.clap_version = CLAP_VERSION_INIT;
  ix.name = "R318 faces";
  ix.indexer_data = &crawl;
  ix.declare_filetype = [](const clap_preset_discovery_indexer_t*, const clap_preset_discovery_filetype_t*) {
    return true;
  };
  ix.declare_location = [](const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_location_t* l) {
    if (l && l->kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN) crawlOf(i).inModule = true;
    return true;
  };
  ix.declare_soundpack = [](const clap_preset_discovery_indexer_t*, const clap_preset_discovery_soundpack_t*) {
    return true;
  };
  ix.get_extension = [](const clap_preset_discovery_indexer_t*, const char*) -> const void* { return nullptr; };
  return ix;
}

clap_preset_discovery_metadata_receiver_t receiverFor(Crawl& crawl) {
  using R = const clap_preset_discovery_metadata_receiver_t*;
  clap_preset_discovery_metadata_receiver_t r{};
  r.receiver_data = &crawl;
  r.on_error = [](R, int32_t, const char*) {};
  r.begin_preset = [](R r, const char* name, const char* key) {
    if (!key) return false;  // a container's presets all have keys
    crawlOf(r).presets.push_back({name ? name : key, key, ""});
    return true;
  };
  r.add_plugin_id = [](R, const clap_universal_plugin_id_t*) {};
  r.set_soundpack_id = [](R, const char*) {};
  r.set_flags = [](R, uint32_t) {};
  r.add_creator = [](R, const char*) {};
  r.set_description = [](R r, const char* d) {
    if (d && !crawlOf(r).presets.empty()) crawlOf(r).presets.back().description = d;
  };
  r.set_timestamps = [](R, clap_timestamp_t, clap_timestamp_t) {};
  r.add_feature = [](R, const char*) {};
  r.add_extra_info = [](R, const char*, const char*) {};
  return r;
}

std::vector<IndexedPreset> crawlProvider(const clap_preset_discovery_factory_t* f, const char* id) {
  Crawl crawl;
  clap_preset_discovery_indexer_t ix = indexerFor(crawl);
  const clap_preset_discovery_provider_t* p = f->create(f, &ix, id);
  if (!p) return {};
  if (p->init(p) && crawl.inModule) {
    clap_preset_discovery_metadata_receiver_t r = receiverFor(crawl);
    if (!p->get_metadata(p, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, &r)) crawl.presets.clear();
  }
  p->destroy(p);
  return crawl.presets;
}

}  // namespace

std::vector<IndexedPreset> presetsInModule(const clap_plugin_entry_t& entry) {
  auto* f = static_cast<const clap_preset_discovery_factory_t*>(entry.get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID));
  if (!f) return {};
  std::vector<IndexedPreset> all;
  for (uint32_t i = 0; i < f->count(f); ++i) {
    const clap_preset_discovery_provider_descriptor_t* d = f->get_descriptor(f, i);
    if (!d || !d->id) continue;
    for (IndexedPreset& p : crawlProvider(f, d->id)) all.push_back(std::move(p));
  }
  return all;
}

}  // namespace r318face
