// The preset-discovery factory: a host's browser indexes the factory presets (inside the module) and the user's
// preset files without creating an instance. Every provider is its own object with no state shared between
// them, so several threads may index at once. [thread-safe]
#include <cctype>
#include <new>
#include <string>

#include "plugin/Extensions.h"
#include "plugin/FactoryPresets.h"
#include "plugin/UserPresetFile.h"

namespace r318 {

namespace {

const clap_preset_discovery_provider_descriptor_t FACTORY_PROVIDER = {
    CLAP_VERSION_INIT, "com.wrenfield.sorvane-r318-212ii.factory-presets", "R318 factory presets", "Wrenfield"};
const clap_preset_discovery_provider_descriptor_t USER_PROVIDER = {
    CLAP_VERSION_INIT, "com.wrenfield.sorvane-r318-212ii.user-presets", "R318 user presets", "Wrenfield"};

struct Provider {
  clap_preset_discovery_provider_t clap{};
  const clap_preset_discovery_indexer_t* indexer = nullptr;
  std::string folder;  // the user provider's location, alive as long as the provider
};

Provider& providerOf(const clap_preset_discovery_provider_t* p) { return *static_cast<Provider*>(p->provider_data); }

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// What both providers say of a preset after begin_preset.
void describe(const clap_preset_discovery_metadata_receiver_t* r, uint32_t flags, const std::string& description,
              const std::string& category) {
  const clap_universal_plugin_id_t id = {"clap", PLUGIN_ID};
  r->add_plugin_id(r, &id);
  r->set_flags(r, flags);
  if (!description.empty()) r->set_description(r, description.c_str());
  if (!category.empty()) r->add_feature(r, lowered(category).c_str());
}

bool factoryInit(const clap_preset_discovery_provider_t* provider) {
  const clap_preset_discovery_indexer_t* ix = providerOf(provider).indexer;
  const clap_preset_discovery_location_t here = {CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, "Factory presets",
                                                 CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr};
  return ix->declare_location(ix, &here);
}

bool factoryMetadata(const clap_preset_discovery_provider_t*, uint32_t kind, const char* location,
                     const clap_preset_discovery_metadata_receiver_t* r) {
  if (kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN || location || !r) return false;
  for (int i = 0; i < factoryPresetCount(); ++i) {
    const FactoryPreset& p = factoryPreset(i);
    if (!r->begin_preset(r, p.name, p.key)) break;
    describe(r, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, p.description, p.category);
    r->add_creator(r, "Wrenfield");
  }
  return true;
}

bool userInit(const clap_preset_discovery_provider_t* provider) {
  Provider& self = providerOf(provider);
  const clap_preset_discovery_indexer_t* ix = self.indexer;
  const clap_preset_discovery_filetype_t type = {"R318 preset", "Settings of the R318 amplifier, as text",
                                                 USER_PRESET_EXTENSION};
  if (!ix->declare_filetype(ix, &type)) return false;
  if (self.folder.empty()) return true;  // no home to look in: a provider without a location
  const clap_preset_discovery_location_t folder = {CLAP_PRESET_DISCOVERY_IS_USER_CONTENT, "User presets",
                                                   CLAP_PRESET_DISCOVERY_LOCATION_FILE, self.folder.c_str()};
  return ix->declare_location(ix, &folder);
}

bool userMetadata(const clap_preset_discovery_provider_t*, uint32_t kind, const char* location,
                  const clap_preset_discovery_metadata_receiver_t* r) {
  if (kind != CLAP_PRESET_DISCOVERY_LOCATION_FILE || !location || !r) return false;
  UserPreset preset;
  std::string error;
  if (!readUserPresetFile(location, preset, error)) {
    r->on_error(r, 0, error.c_str());
    return false;
  }
  if (r->begin_preset(r, preset.name.c_str(), nullptr))
    describe(r, CLAP_PRESET_DISCOVERY_IS_USER_CONTENT, preset.description, preset.category);
  return true;
}

void destroyProvider(const clap_preset_discovery_provider_t* provider) { delete &providerOf(provider); }

const void* noExtension(const clap_preset_discovery_provider_t*, const char*) { return nullptr; }

uint32_t providerCount(const clap_preset_discovery_factory_t*) { return 2; }

const clap_preset_discovery_provider_descriptor_t* providerDescriptor(const clap_preset_discovery_factory_t*,
                                                                      uint32_t index) {
  if (index == 0) return &FACTORY_PROVIDER;
  if (index == 1) return &USER_PROVIDER;
  return nullptr;
}

const clap_preset_discovery_provider_t* createProvider(const clap_preset_discovery_factory_t*,
                                                       const clap_preset_discovery_indexer_t* indexer, const char* id) {
  if (!indexer || !id) return nullptr;
  const bool factory = std::string(id) == FACTORY_PROVIDER.id;
  if (!factory && std::string(id) != USER_PROVIDER.id) return nullptr;
  Provider* self = new (std::nothrow) Provider;
  if (!self) return nullptr;
  self->indexer = indexer;
  if (!factory) self->folder = userPresetFolder();
  self->clap = {
      factory ? &FACTORY_PROVIDER : &USER_PROVIDER, self,       factory ? factoryInit : userInit, destroyProvider,
      factory ? factoryMetadata : userMetadata,     noExtension};
  return &self->clap;
}

}  // namespace

const clap_preset_discovery_factory_t PRESET_DISCOVERY_FACTORY = {providerCount, providerDescriptor, createProvider};

}  // namespace r318
