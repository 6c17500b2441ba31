// Presets through CLAP: the preset-discovery factory as a host's browser indexes it, and the preset-load
// extension on an instance (factory keys and user files), alone and while another thread processes audio.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "clapcompat/ClapCompat.h"
#include "plugin/FactoryPresets.h"
#include "plugin/UserPresetFile.h"
#include "tests/plugin/Fixture.h"

using namespace r318test;

namespace {

const clap_plugin_preset_load_t* presetLoad(const r318host::Instance& inst) {
  return static_cast<const clap_plugin_preset_load_t*>(inst.extension(CLAP_EXT_PRESET_LOAD));
}

// Values a player set that no preset touches, and some that a preset replaces.
void setInstallation(r318host::Instance& inst) {
  inst.setByFlush(r318::P_INSTRUMENT_LEVEL, 250);
  inst.setByFlush(r318::P_INPUT_JACK, 1);
  inst.setByFlush(r318::P_INPUT_REFERENCE, 1);
  inst.setByFlush(r318::P_OVERSAMPLING, 2);
  inst.setByFlush(r318::P_B_GAIN, 1.25);
  inst.setByFlush(r318::P_A_TREBLE, 9.5);
}

std::vector<double> valuesOf(const r318host::Instance& inst) {
  std::vector<double> v(r318::NUM_PARAMS);
  for (int id = 0; id < r318::NUM_PARAMS; ++id) v[id] = inst.value(id);
  return v;
}

// A folder of user presets under a private XDG_DATA_HOME, removed afterwards.
struct UserFolder {
  std::filesystem::path data = std::filesystem::temp_directory_path() / ("r318-presets-" + std::to_string(::getpid()));
  std::filesystem::path folder = data / "r318" / "presets";
  UserFolder() {
    std::filesystem::create_directories(folder);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  }
  ~UserFolder() {
    ::unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(data);
  }
  std::string write(const std::string& name, const std::string& text) const {
    const std::string path = (folder / name).string();
    std::ofstream(path) << text;
    return path;
  }
};

const char* const GOOD_FILE =
    "R318 preset\nname: My Lead\ncategory: Lead\ndescription: mine\n\nChannel (A/B)=B\nB: Gain=8.5\nSpeaker=On\n";

// What an indexer hears from a provider.
struct Index {
  std::vector<clap_preset_discovery_location_t> locations;
  std::vector<std::string> locationPaths, fileTypes;
  struct Entry {
    std::string name, key, description, pluginAbi, pluginId;
    uint32_t flags = 0;
    std::vector<std::string> features;
  };
  std::vector<Entry> presets;
  int errors = 0;
};

Index& indexOf(const clap_preset_discovery_indexer_t* ix) { return *static_cast<Index*>(ix->indexer_data); }
Index& indexOf(const clap_preset_discovery_metadata_receiver_t* r) { return *static_cast<Index*>(r->receiver_data); }
Index::Entry& last(const clap_preset_discovery_metadata_receiver_t* r) { return indexOf(r).presets.back(); }

clap_preset_discovery_indexer_t indexerFor(Index& index) {
  clap_preset_discovery_indexer_t ix{};
  ix.clap_version = CLAP_VERSION_INIT;
  ix.name = "test indexer";
  ix.indexer_data = &index;
  ix.declare_filetype = [](const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_filetype_t* t) {
    indexOf(i).fileTypes.push_back(t->file_extension);
    return true;
  };
  ix.declare_location = [](const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_location_t* l) {
    indexOf(i).locations.push_back(*l);
    indexOf(i).locationPaths.push_back(l->location ? l->location : "");
    return true;
  };
  ix.declare_soundpack = [](const clap_preset_discovery_indexer_t*, const clap_preset_discovery_soundpack_t*) {
    return true;
  };
  ix.get_extension = [](const clap_preset_discovery_indexer_t*, const char*) -> const void* { return nullptr; };
  return ix;
}

clap_preset_discovery_metadata_receiver_t receiverFor(Index& index) {
  using R = const clap_preset_discovery_metadata_receiver_t*;
  clap_preset_discovery_metadata_receiver_t r{};
  r.receiver_data = &index;
  r.on_error = [](R r, int32_t, const char*) { ++indexOf(r).errors; };
  r.begin_preset = [](R r, const char* name, const char* key) {
    indexOf(r).presets.push_back({name ? name : "", key ? key : "<null>", "", "", "", 0, {}});
    return true;
  };
  r.add_plugin_id = [](R r, const clap_universal_plugin_id_t* id) {
    last(r).pluginAbi = id->abi;
    last(r).pluginId = id->id;
  };
  r.set_soundpack_id = [](R, const char*) {};
  r.set_flags = [](R r, uint32_t flags) { last(r).flags = flags; };
  r.add_creator = [](R, const char*) {};
  r.set_description = [](R r, const char* d) { last(r).description = d; };
  r.set_timestamps = [](R, clap_timestamp_t, clap_timestamp_t) {};
  r.add_feature = [](R r, const char* f) { last(r).features.push_back(f); };
  r.add_extra_info = [](R, const char*, const char*) {};
  return r;
}

const clap_preset_discovery_factory_t* discoveryFactory(const char* id = CLAP_PRESET_DISCOVERY_FACTORY_ID) {
  return static_cast<const clap_preset_discovery_factory_t*>(module().entry().get_factory(id));
}

// Runs provider `index` of the factory through init and, for each declared location, get_metadata.
Index crawl(uint32_t provider, const std::vector<std::string>& files = {}) {
  Index index;
  const clap_preset_discovery_factory_t* f = discoveryFactory();
  clap_preset_discovery_indexer_t ix = indexerFor(index);
  const clap_preset_discovery_provider_t* p = f->create(f, &ix, f->get_descriptor(f, provider)->id);
  EXPECT_NE(p, nullptr);
  if (!p) return index;
  EXPECT_TRUE(p->init(p));
  clap_preset_discovery_metadata_receiver_t r = receiverFor(index);
  for (const auto& l : index.locations) {
    if (l.kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN) {
      EXPECT_TRUE(p->get_metadata(p, l.kind, l.location, &r));
    }
  }
  for (const std::string& file : files) p->get_metadata(p, CLAP_PRESET_DISCOVERY_LOCATION_FILE, file.c_str(), &r);
  p->destroy(p);
  return index;
}

}  // namespace

class PresetLoad : public PluginTest {};

// Every factory preset: the held values from the table, the rest as the player left them, and the host told.
TEST_F(PresetLoad, EveryFactoryPresetLoadsItsValuesAndLeavesTheInstallation) {
  ASSERT_NE(presetLoad(*inst), nullptr);
  EXPECT_EQ(inst->extension("clap.preset-load.draft/2"), presetLoad(*inst));
  for (int i = 0; i < r318::factoryPresetCount(); ++i) {
    const r318::FactoryPreset& preset = r318::factoryPreset(i);
    SCOPED_TRACE(preset.key);
    setInstallation(*inst);
    std::vector<double> expected = valuesOf(*inst);
    std::string error;
    ASSERT_TRUE(r318::factoryPresetValues(preset, expected.data(), error)) << error;
    const int rescans = host.rescanRequests, loaded = host.presetsLoaded;
    ASSERT_TRUE(presetLoad(*inst)->from_location(plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, preset.key));
    EXPECT_EQ(valuesOf(*inst), expected);
    EXPECT_EQ(inst->value(r318::P_INSTRUMENT_LEVEL), 250);
    EXPECT_EQ(inst->value(r318::P_OVERSAMPLING), 2);
    EXPECT_EQ(host.rescanRequests, rescans + 1);
    EXPECT_TRUE(host.rescanFlags & CLAP_PARAM_RESCAN_VALUES);
    EXPECT_EQ(host.presetsLoaded, loaded + 1);
  }
  EXPECT_EQ(host.presetLoadErrors, 0);
}

TEST_F(PresetLoad, AUserFileLoadsAndWhatCannotLoadChangesNothing) {
  UserFolder user;
  const std::string good = user.write("mine.r318preset", GOOD_FILE);
  const std::string damaged = user.write("bad.r318preset", "R318 preset\nname: Bad\n\nB: Gain=eleven\n");
  const auto* ext = presetLoad(*inst);
  setInstallation(*inst);

  ASSERT_TRUE(ext->from_location(plugin(), CLAP_PRESET_DISCOVERY_LOCATION_FILE, good.c_str(), nullptr));
  EXPECT_EQ(inst->value(r318::P_B_GAIN), 8.5);
  EXPECT_EQ(inst->value(r318::P_A_TREBLE), 5.0) << "held, unnamed: its default";
  EXPECT_EQ(inst->value(r318::P_INPUT_JACK), 1.0);

  const std::vector<double> before = valuesOf(*inst);
  const int rescans = host.rescanRequests;
  struct Bad {
    uint32_t kind;
    const char* location;
    const char* key;
  };
  const std::string missing = (user.folder / "missing.r318preset").string();
  for (const Bad& b : {Bad{CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "no-such-preset"},
                       Bad{CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, nullptr},
                       Bad{CLAP_PRESET_DISCOVERY_LOCATION_FILE, damaged.c_str(), nullptr},
                       Bad{CLAP_PRESET_DISCOVERY_LOCATION_FILE, missing.c_str(), nullptr},
                       Bad{CLAP_PRESET_DISCOVERY_LOCATION_FILE, nullptr, nullptr}, Bad{7, nullptr, "clean-a"}})
    EXPECT_FALSE(ext->from_location(plugin(), b.kind, b.location, b.key)) << (b.key ? b.key : "") << b.kind;
  EXPECT_EQ(valuesOf(*inst), before);
  EXPECT_EQ(host.rescanRequests, rescans);
  EXPECT_EQ(host.presetLoadErrors, 6);
}

TEST(PresetDiscovery, TheFactoryProviderListsTheTableInsideTheModule) {
  const clap_preset_discovery_factory_t* f = discoveryFactory();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(discoveryFactory("clap.preset-discovery-factory/draft-2"), f);
  ASSERT_EQ(f->count(f), 2u);
  EXPECT_EQ(f->get_descriptor(f, 2), nullptr);

  const Index index = crawl(0);
  ASSERT_EQ(index.locations.size(), 1u);
  EXPECT_EQ(index.locations[0].kind, uint32_t(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN));
  EXPECT_EQ(index.locations[0].location, nullptr);
  ASSERT_EQ(index.presets.size(), size_t(r318::factoryPresetCount()));
  for (int i = 0; i < r318::factoryPresetCount(); ++i) {
    const Index::Entry& e = index.presets[i];
    EXPECT_EQ(e.key, r318::factoryPreset(i).key);
    EXPECT_EQ(e.name, r318::factoryPreset(i).name);
    EXPECT_EQ(e.description, r318::factoryPreset(i).description);
    EXPECT_EQ(e.pluginAbi, "clap");
    EXPECT_EQ(e.pluginId, module().descriptor()->id);
    EXPECT_EQ(e.flags, uint32_t(CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT));
    EXPECT_EQ(e.features.size(), 1u);
  }
}

TEST(PresetDiscovery, TheUserProviderReadsTheUserFolderAndReportsDamagedFiles) {
  UserFolder user;
  const std::string good = user.write("mine.r318preset", GOOD_FILE);
  const std::string damaged = user.write("bad.r318preset", "not a preset\n");
  const Index index = crawl(1, {good, damaged});
  EXPECT_EQ(index.fileTypes, std::vector<std::string>{"r318preset"});
  ASSERT_EQ(index.locationPaths.size(), 1u);
  EXPECT_EQ(index.locationPaths[0], user.folder.string());
  EXPECT_EQ(index.locations[0].flags, uint32_t(CLAP_PRESET_DISCOVERY_IS_USER_CONTENT));
  ASSERT_EQ(index.presets.size(), 1u) << "the damaged file is skipped";
  EXPECT_EQ(index.presets[0].name, "My Lead");
  EXPECT_EQ(index.presets[0].key, "<null>");
  EXPECT_EQ(index.errors, 1);
}

// Indexing from several threads at once, as hosts do in the background: no instance, no shared state.
TEST(PresetDiscovery, SeveralThreadsIndexAtOnce) {
  std::vector<std::thread> threads;
  std::atomic<int> complete{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int round = 0; round < 20; ++round)
        if (crawl(0).presets.size() == size_t(r318::factoryPresetCount())) ++complete;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(complete, 80);
}

// Presets load on the main thread while the audio thread plays: the output stays finite and the loaded values
// arrive (a race here is ThreadSanitizer's to find).
TEST_F(PresetLoad, LoadingWhileAnotherThreadProcesses) {
  ASSERT_TRUE(inst->activate(48000, 1, 256));
  std::atomic<bool> stop{false}, finite{true};
  std::thread audio([&] {
    r318host::AudioBuffer in(2, 256), out(2, 256);
    ASSERT_TRUE(inst->startProcessing());
    for (int b = 0; !stop; ++b) {
      for (uint32_t i = 0; i < 256; ++i) {
        const double s = 0.3 * std::sin(2 * M_PI * 220.0 * (b * 256 + i) / 48000.0);
        in.set(0, i, s);
        in.set(1, i, s);
      }
      inst->process(in, out);
      for (uint32_t i = 0; i < 256; ++i) finite = finite && std::isfinite(out.sample(0, i));
    }
    inst->stopProcessing();
  });
  const auto* ext = presetLoad(*inst);
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < r318::factoryPresetCount(); ++i) {
      EXPECT_TRUE(
          ext->from_location(plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, r318::factoryPreset(i).key));
      inst->pumpMainThread();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  stop = true;
  audio.join();
  EXPECT_TRUE(finite);
  std::vector<double> expected = valuesOf(*inst);
  std::string error;
  r318::factoryPresetValues(r318::factoryPreset(r318::factoryPresetCount() - 1), expected.data(), error);
  EXPECT_EQ(valuesOf(*inst), expected);
}
