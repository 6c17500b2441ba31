// Audio ports, their configuration by the host, and the constant latency.
#include <cstring>

#include "clapcompat/ClapCompat.h"
#include "tests/plugin/Fixture.h"

using namespace r318test;

namespace {

using Request = clap_audio_port_configuration_request_t;

Request req(bool input, uint32_t channels, const char* type, uint32_t index = 0) {
  return Request{input, index, channels, type, nullptr};
}

}  // namespace

class Ports : public PluginTest {
 protected:
  const clap_plugin_configurable_audio_ports_t* cap =
      static_cast<const clap_plugin_configurable_audio_ports_t*>(inst->extension("clap.configurable-audio-ports/1"));

  clap_audio_port_info_t port(bool input) {
    clap_audio_port_info_t info;
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_TRUE(inst->ports->get(plugin(), 0, input, &info));
    return info;
  }
};

TEST_F(Ports, OneStereoMainPortEachWay) {
  for (bool input : {true, false}) {
    EXPECT_EQ(inst->ports->count(plugin(), input), 1u);
    clap_audio_port_info_t info = port(input);
    EXPECT_EQ(info.id, 0u);
    EXPECT_STREQ(info.name, input ? "Input" : "Output");
    EXPECT_EQ(info.flags, CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS | CLAP_AUDIO_PORT_PREFERS_64BITS);
    EXPECT_EQ(info.channel_count, 2u);
    EXPECT_STREQ(info.port_type, "stereo");
    EXPECT_EQ(info.in_place_pair, CLAP_INVALID_ID);
    EXPECT_FALSE(inst->ports->get(plugin(), 1, input, &info));
  }
  EXPECT_FALSE(inst->ports->get(plugin(), 0, true, nullptr));
}

TEST_F(Ports, InputAndOutputAreConfiguredIndependently) {
  Request mono = req(true, 1, "mono");
  ASSERT_TRUE(cap->can_apply_configuration(plugin(), &mono, 1));
  EXPECT_EQ(port(true).channel_count, 2u);  // asking changes nothing
  ASSERT_TRUE(cap->apply_configuration(plugin(), &mono, 1));
  EXPECT_EQ(port(true).channel_count, 1u);
  EXPECT_STREQ(port(true).port_type, "mono");
  EXPECT_EQ(port(false).channel_count, 2u);
  EXPECT_STREQ(port(false).port_type, "stereo");

  Request swap[] = {req(true, 2, nullptr), req(false, 1, nullptr)};
  ASSERT_TRUE(cap->apply_configuration(plugin(), swap, 2));
  EXPECT_EQ(port(true).channel_count, 2u);
  EXPECT_EQ(port(false).channel_count, 1u);
  EXPECT_TRUE(cap->apply_configuration(plugin(), nullptr, 0));
}

TEST_F(Ports, AnyBadRequestRefusesTheWholeList) {
  const Request bad[] = {req(true, 3, nullptr),   req(true, 1, nullptr, 1), req(false, 2, "mono"),
                         req(false, 1, "stereo"), req(true, 0, nullptr),    req(true, 2, "surround")};
  for (const Request& b : bad) {
    Request list[] = {req(false, 1, "mono"), b};
    EXPECT_FALSE(cap->can_apply_configuration(plugin(), list, 2)) << b.channel_count;
    EXPECT_FALSE(cap->apply_configuration(plugin(), list, 2)) << b.channel_count;
    EXPECT_EQ(port(false).channel_count, 2u) << "earlier valid request was applied";
  }
  EXPECT_FALSE(cap->apply_configuration(plugin(), nullptr, 1));
}

TEST_F(Ports, LatencyIs31AtEveryOversampling) {
  for (double os : {0.0, 1.0, 2.0}) {
    inst->setByFlush(20, os);
    ASSERT_TRUE(inst->activate(44100, 1, 512));
    EXPECT_EQ(inst->latency->get(plugin()), 31u) << os;
    inst->deactivate();
  }
  EXPECT_EQ(host.restartRequests, 0);
}
