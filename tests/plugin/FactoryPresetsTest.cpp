// The factory table and the preset settings' syntax: every entry parses through the plug-in's own value texts,
// sets only what presets hold, and leaves the player's installation alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "plugin/FactoryPresets.h"
#include "plugin/PresetValues.h"

using namespace r318;

namespace {

const std::set<std::string> CATEGORIES = {"Clean", "Jazz", "Country", "Spring", "Crunch", "Lead", "High Gain"};

bool isKey(const std::string& key) {
  if (key.empty()) return false;
  for (char c : key)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

}  // namespace

TEST(FactoryPresets, TableIsWellFormed) {
  const int n = factoryPresetCount();
  EXPECT_GE(n, 16);
  EXPECT_LE(n, 24);
  std::set<std::string> keys, names;
  for (int i = 0; i < n; ++i) {
    const FactoryPreset& p = factoryPreset(i);
    SCOPED_TRACE(p.key);
    EXPECT_TRUE(isKey(p.key));
    EXPECT_TRUE(keys.insert(p.key).second) << "key twice";
    EXPECT_TRUE(names.insert(p.name).second) << "name twice";
    EXPECT_EQ(CATEGORIES.count(p.category), 1u);
    EXPECT_GT(std::strlen(p.description), 10u);
    EXPECT_EQ(std::strchr(p.description, '\n'), nullptr);
    EXPECT_EQ(findFactoryPreset(p.key), &p);
  }
  EXPECT_EQ(findFactoryPreset("no-such-preset"), nullptr);
}

// Each setting names a held parameter once, with a value the plug-in's value texts read; the player's instrument
// level, input jack, input reference and oversampling stay as they were.
TEST(FactoryPresets, EverySettingParsesAndTheInstallationStays) {
  for (int i = 0; i < factoryPresetCount(); ++i) {
    const FactoryPreset& p = factoryPreset(i);
    SCOPED_TRACE(p.key);
    std::set<int> named;
    for (const char* const* s = p.settings; *s; ++s) {
      const std::string setting = *s;
      const int id = presetParamByName(setting.substr(0, setting.find_last_of('=')));
      ASSERT_GE(id, 0) << setting;
      EXPECT_TRUE(named.insert(id).second) << setting << " names its parameter twice";
      double values[NUM_PARAMS] = {};
      std::string error;
      EXPECT_TRUE(applyPresetSetting(setting, values, error)) << error;
    }
    EXPECT_EQ(named.count(P_OUTPUT_LEVEL), 1u) << "every preset sets its level";
    double values[NUM_PARAMS];
    for (int id = 0; id < NUM_PARAMS; ++id) values[id] = 0.5 * (PD[id].min + PD[id].max) + 0.25;
    std::string error;
    ASSERT_TRUE(factoryPresetValues(p, values, error)) << error;
    for (int id = 0; id < NUM_PARAMS; ++id) {
      EXPECT_TRUE(values[id] >= PD[id].min && values[id] <= PD[id].max) << PD[id].name;
      if (!presetHolds(id)) {
        EXPECT_EQ(values[id], 0.5 * (PD[id].min + PD[id].max) + 0.25) << PD[id].name;
      }
    }
  }
  for (int id : {P_INSTRUMENT_LEVEL, P_INPUT_JACK, P_INPUT_REFERENCE, P_OVERSAMPLING}) EXPECT_FALSE(presetHolds(id));
}

TEST(FactoryPresets, SettingsSyntax) {
  struct Case {
    const char* setting;
    int id;  // -1: refused
    double value;
  };
  const Case cases[] = {
      {"B: Gain=7", P_B_GAIN, 7.0},
      {"  B: Gain = 7.25 ", P_B_GAIN, 7.25},
      {"Speaker=On", P_SPEAKER, 1.0},
      {"Speaker=Off (speaker terminals)", P_SPEAKER, 0.0},
      {"Speaker=1", P_SPEAKER, 1.0},
      {"Channel (A/B)=B", P_CHANNEL, 1.0},
      {"Reverb tank nonlinearity (0 = linear as 1.1)=3", P_TANK_NONLINEARITY, 3.0},
      {"EQ: Frequency=1 kHz", P_EQ_FREQ, 7.2},
      {"Output level (dB)=-6 dB", P_OUTPUT_LEVEL, -6.0},
      {"Speaker=O", -1, 0},                      // Off or On
      {"Speaker=0.5", -1, 0},                    // between steps
      {"B: Gain=11", -1, 0},                     // out of range
      {"B: Gain=nan", -1, 0},                    //
      {"B: Gain=", -1, 0},                       //
      {"B: Gain 7", -1, 0},                      // no "="
      {"EQ: =3", -1, 0},                         // three parameters begin so
      {"Tremolo=3", -1, 0},                      //
      {"Instrument level (mV peak)=50", -1, 0},  // the player's, not the preset's
      {"Oversampling (distortion)=4x", -1, 0},   //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    double values[NUM_PARAMS] = {};
    std::string error;
    const bool ok = applyPresetSetting(c.setting, values, error);
    EXPECT_EQ(ok, c.id >= 0) << error;
    if (ok) {
      EXPECT_NEAR(values[c.id], c.value, 1e-9);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}
