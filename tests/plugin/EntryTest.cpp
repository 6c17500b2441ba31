// The module's entry, factory, descriptor and extension lookup, as a host first meets them.
#include <cstring>
#include <string>

#include "tests/plugin/Fixture.h"

using namespace r318test;

TEST(Entry, FactoriesOnlyForTheirIds) {
  const clap_plugin_entry_t& e = module().entry();
  EXPECT_EQ(e.clap_version.major, 1u);
  EXPECT_EQ(e.clap_version.minor, 2u);
  EXPECT_EQ(e.clap_version.revision, 10u);
  EXPECT_NE(e.get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);
  EXPECT_NE(e.get_factory("clap.preset-discovery-factory/2"), nullptr);
  EXPECT_NE(e.get_factory("clap.preset-discovery-factory/draft-2"), nullptr);
  for (const char* other : {"clap.preset-discovery-factory/3", "clap.plugin-factory ", "clap.plugin-factor", ""})
    EXPECT_EQ(e.get_factory(other), nullptr) << other;
}

TEST(Entry, OneDescriptorWithEmptyUrlsAndThreeFeatures) {
  const clap_plugin_factory_t* f = module().factory();
  ASSERT_EQ(f->get_plugin_count(f), 1u);
  EXPECT_EQ(f->get_plugin_descriptor(f, 1), nullptr);
  const clap_plugin_descriptor_t* d = f->get_plugin_descriptor(f, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->clap_version.minor, 2u);
  EXPECT_EQ(d->clap_version.revision, 2u);
  EXPECT_STREQ(d->name, "Sorvane R318-212II Guitar Amp");
  EXPECT_STREQ(d->vendor, "Wrenfield");
  EXPECT_STREQ(d->version, "1.16");
  for (const char* url : {d->url, d->manual_url, d->support_url}) {
    ASSERT_NE(url, nullptr);
    EXPECT_STREQ(url, "");
  }
  ASSERT_NE(d->features, nullptr);
  EXPECT_STREQ(d->features[0], "audio-effect");
  EXPECT_STREQ(d->features[1], "distortion");
  EXPECT_STREQ(d->features[2], "stereo");
  EXPECT_EQ(d->features[3], nullptr);
}

TEST(Entry, CreateComparesTheWholeId) {
  const clap_plugin_factory_t* f = module().factory();
  r318host::Host host;
  std::string id = f->get_plugin_descriptor(f, 0)->id;
  std::string oneOff = id;
  oneOff.back() ^= 1;
  EXPECT_EQ(f->create_plugin(f, host.clap(), oneOff.c_str()), nullptr);
  EXPECT_EQ(f->create_plugin(f, host.clap(), (id + "x").c_str()), nullptr);
  EXPECT_EQ(f->create_plugin(f, host.clap(), id.substr(0, id.size() - 1).c_str()), nullptr);
  const clap_plugin_t* p = f->create_plugin(f, host.clap(), id.c_str());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->desc, f->get_plugin_descriptor(f, 0));
  EXPECT_TRUE(p->init(p));
  p->destroy(p);
  EXPECT_EQ(host.callbackRequests, 0);  // creation calls nothing on the host
}

class Extensions : public PluginTest {};

TEST_F(Extensions, OfferedTablesAndAliases) {
  EXPECT_NE(inst->params, nullptr);
  EXPECT_NE(inst->ports, nullptr);
  EXPECT_NE(inst->latency, nullptr);
  EXPECT_NE(inst->state, nullptr);
  const void* cap = inst->extension("clap.configurable-audio-ports/1");
  ASSERT_NE(cap, nullptr);
  EXPECT_EQ(inst->extension("clap.configurable-audio-ports.draft1"), cap);
  EXPECT_NE(inst->extension("clap.render"), nullptr);
  for (const char* unsupported : {"clap.tail", "clap.note-ports", "clap.params.x", ""})
    EXPECT_EQ(inst->extension(unsupported), nullptr) << unsupported;
  EXPECT_EQ(plugin()->get_extension(plugin(), nullptr), nullptr);
}

TEST_F(Extensions, FreshInstanceHoldsDefaults) {
  const clap_plugin_params_t* p = inst->params;
  for (uint32_t i = 0; i < p->count(plugin()); ++i) {
    clap_param_info_t info{};
    ASSERT_TRUE(p->get_info(plugin(), i, &info));
    EXPECT_EQ(inst->value(info.id), info.default_value) << info.name;
  }
}
