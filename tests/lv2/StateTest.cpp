// State through the LV2 state extension: the CLAP state bytes as one property. lilv saves and restores every
// setting with it, a state saved through one face loads through the other, and a restored state is not undone
// by port values the host never restored.
#include <lv2/atom/atom.h>
#include <lv2/state/state.h>

#include <cstring>
#include <string>

#include "tests/lv2/ClapReference.h"
#include "tests/lv2/Lv2Instance.h"

using namespace r318lv2test;

namespace {

LV2_URID urid(const std::string& uri) { return urids().map(uri.c_str()); }
LV2_URID stateKey() { return urid(r318lv2::stateKeyUri(CLAP_ID)); }

const LV2_State_Interface& stateOf(const Lv2Instance& i) {
  return *static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(i.get(), LV2_STATE__interface));
}

// The property as the host's store function receives it.
struct Stored {
  std::string bytes;
  uint32_t key = 0, type = 0, flags = 0;
};

Stored save(const Lv2Instance& i, LV2_State_Status* status = nullptr) {
  Stored s;
  auto store = [](LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t flags) {
    auto* out = static_cast<Stored*>(h);
    if (key != stateKey()) return LV2_STATE_SUCCESS;  // the cabinet response's path, when one is loaded
    *out = {std::string(static_cast<const char*>(value), size), key, type, flags};
    return LV2_STATE_SUCCESS;
  };
  const LV2_State_Status st = stateOf(i).save(lilv_instance_get_handle(i.get()), store, &s, 0, nullptr);
  if (status) *status = st;
  return s;
}

// Restores `bytes` as the property, of `type` (atom:Chunk when 0); `present` false offers no property at all.
LV2_State_Status restore(const Lv2Instance& i, const std::string& bytes, uint32_t type = 0, bool present = true) {
  struct Offer {
    const std::string* bytes;
    uint32_t type;
    bool present;
  } offer{&bytes, type ? type : urid(LV2_ATOM__Chunk), present};
  auto retrieve = [](LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
    auto* o = static_cast<Offer*>(h);
    if (!o->present || key != stateKey()) return nullptr;
    *size = o->bytes->size();
    *type = o->type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return o->bytes->data();
  };
  return stateOf(i).restore(lilv_instance_get_handle(i.get()), retrieve, &offer, 0, nullptr);
}

std::string clapSave(ClapReference& c) {
  std::string bytes;
  EXPECT_TRUE(c.instance().save(bytes));
  return bytes;
}

void runBlocks(Lv2Instance& i, int blocks) {
  for (int b = 0; b < blocks; ++b) i.run(256);
}

// lilv's callback that restores port values, by symbol, into an instance's control buffers.
void setPortValue(const char* symbol, void* data, const void* value, uint32_t size, uint32_t) {
  auto* i = static_cast<Lv2Instance*>(data);
  const Node sym(lilv_new_string(world(), symbol));
  const LilvPort* port = lilv_plugin_get_port_by_symbol(i->plugin(), sym.get());
  if (port && size == sizeof(float)) std::memcpy(&i->controls[lilv_port_get_index(i->plugin(), port)], value, size);
}

}  // namespace

TEST(State, LilvSavesAndRestoresEverySetting) {
  Lv2Instance a(1);
  a.activate();
  a.controls[6] = 1.0f;     // Channel B
  a.controls[7] = 7.5f;     // B: Gain
  a.controls[19] = 250.0f;  // Instrument level
  a.controls[20] = 0.0f;    // 1x
  for (uint32_t c = 0; c < 2; ++c) std::fill_n(a.audio[a.layout.audioIn(c)].begin(), 256, 0.25f);
  runBlocks(a, 2);  // the ports reach the plug-in, and the automatic reference hears a peak
  const Stored saved = save(a);
  ASSERT_NE(saved.bytes.find("6=1\n7=7.5\n"), std::string::npos) << saved.bytes;
  ASSERT_NE(saved.bytes.find("\n999=0.25"), std::string::npos) << "the input peak travels with the state";
  EXPECT_EQ(saved.key, stateKey());
  EXPECT_EQ(saved.type, urid(LV2_ATOM__Chunk));
  EXPECT_EQ(saved.flags, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);

  const LV2_Feature mapFeature{LV2_URID__map, urids().lv2Map()};
  const LV2_Feature* features[] = {&mapFeature, nullptr};
  LilvState* state = lilv_state_new_from_instance(a.plugin(), a.get(), urids().lv2Map(), nullptr, nullptr, nullptr,
                                                  nullptr, portValue, &a, 0, features);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(lilv_state_get_num_properties(state), 1u);
  char* text =
      lilv_state_to_string(world(), urids().lv2Map(), urids().lv2Unmap(), state, "urn:r318:test:state", nullptr);
  lilv_state_free(state);
  LilvState* loaded = lilv_state_new_from_string(world(), urids().lv2Map(), text);
  lilv_free(text);
  ASSERT_NE(loaded, nullptr);

  Lv2Instance b(1);
  b.activate();
  runBlocks(b, 1);
  lilv_state_restore(loaded, b.get(), setPortValue, &b, 0, features);
  lilv_state_free(loaded);
  EXPECT_EQ(b.controls[7], 7.5f) << "port values restored by lilv";
  runBlocks(b, 1);
  EXPECT_EQ(save(b).bytes, saved.bytes);
}

TEST(State, SavedThroughOneFaceLoadsThroughTheOther) {
  ClapReference clap(2);
  clap.instance().setByFlush(4, 1.0);     // A: Pull Fat
  clap.instance().setByFlush(16, 6.25);   // EQ: Frequency
  clap.instance().setByFlush(21, -12.0);  // Output level
  const std::string fromClap = clapSave(clap);
  Lv2Instance lv2(1);
  lv2.activate();
  runBlocks(lv2, 1);
  ASSERT_EQ(restore(lv2, fromClap), LV2_STATE_SUCCESS);
  EXPECT_EQ(save(lv2).bytes, fromClap);

  Lv2Instance other(0);
  other.activate();
  other.controls[22] = 2.0f;  // Pot taper
  other.controls[23] = 4.5f;  // Reverb
  runBlocks(other, 1);
  const std::string fromLv2 = save(other).bytes;
  ClapReference fresh(1);
  ASSERT_TRUE(fresh.instance().load(fromLv2));
  EXPECT_EQ(clapSave(fresh), fromLv2);
}

// A host that restores the property but not the port values (or restores before it connects them) must not
// have the ports' stale values overwrite the state at the next block; a port that moves afterwards counts.
TEST(State, RestoredStateStandsUntilAPortMoves) {
  ClapReference clap(1);
  clap.instance().setByFlush(0, 8.0);
  const std::string state = clapSave(clap);
  Lv2Instance lv2(0);
  lv2.activate();
  runBlocks(lv2, 1);
  ASSERT_EQ(restore(lv2, state), LV2_STATE_SUCCESS);
  runBlocks(lv2, 2);
  EXPECT_EQ(save(lv2).bytes, state) << "A: Volume's port still reads 5";
  lv2.controls[0] = 3.0f;
  runBlocks(lv2, 1);
  EXPECT_EQ(save(lv2).bytes.substr(0, 4), "0=3\n");
}

TEST(State, RefusesWhatItCannotStoreOrRead) {
  Lv2Instance lv2(0);
  const std::string before = save(lv2).bytes;
  struct Bad {
    const char* what;
    std::string bytes;
    uint32_t type;
    bool present;
    LV2_State_Status status;
  };
  const Bad cases[] = {
      {"text instead of bytes", "0=1\n", urid(LV2_ATOM__String), true, LV2_STATE_ERR_BAD_TYPE},
      {"over 4 MiB", std::string((4 << 20) + 1, '\n'), 0, true, LV2_STATE_ERR_UNKNOWN},
      {"no property (port values only)", "", 0, false, LV2_STATE_SUCCESS},
  };
  for (const Bad& bad : cases) {
    EXPECT_EQ(restore(lv2, bad.bytes, bad.type, bad.present), bad.status) << bad.what;
    EXPECT_EQ(save(lv2).bytes, before) << bad.what << ": nothing changed";
  }

  Lv2Instance unmapped(0, {.offerMap = false});
  LV2_State_Status status = LV2_STATE_SUCCESS;
  save(unmapped, &status);
  EXPECT_EQ(status, LV2_STATE_ERR_NO_FEATURE) << "nothing to name the property with";
  EXPECT_EQ(restore(unmapped, before), LV2_STATE_ERR_NO_FEATURE);
}
