// User preset files: what the writer makes reads back as the same values, and damaged files are refused whole
// with the line at fault.
#include <gtest/gtest.h>

#include <string>

#include "plugin/PresetValues.h"
#include "plugin/UserPresetFile.h"

using namespace r318;

TEST(UserPresetFile, WrittenValuesReadBackExactly) {
  double values[NUM_PARAMS];
  for (int id = 0; id < NUM_PARAMS; ++id)
    values[id] = isStepped(id) ? PD[id].max : PD[id].min + (PD[id].max - PD[id].min) / 3.0;
  const std::string text = formatUserPreset("Line\nbreak", "Lead", "A description", values);
  UserPreset preset;
  std::string error;
  ASSERT_TRUE(parseUserPreset(text, preset, error)) << error << "\n" << text;
  EXPECT_EQ(preset.name, "Line break");
  EXPECT_EQ(preset.category, "Lead");
  EXPECT_EQ(preset.description, "A description");
  EXPECT_NE(text.find("\nSpeaker (2 x 12\" Celestion G12T-75, open back)=On"), std::string::npos) << text;
  EXPECT_EQ(text.find("Instrument level"), std::string::npos) << "the player's setting stays out";
  ASSERT_TRUE(parseUserPreset(formatUserPreset("\x01", "", "", values), preset, error)) << "a name of nothing";
  EXPECT_EQ(preset.name, "Untitled");
  ASSERT_TRUE(parseUserPreset(text, preset, error));
  double loaded[NUM_PARAMS] = {};
  ASSERT_TRUE(userPresetValues(preset, loaded, error)) << error;
  for (int id = 0; id < NUM_PARAMS; ++id) {
    if (presetHolds(id)) {
      EXPECT_EQ(loaded[id], values[id]) << PD[id].name;
    }
  }
}

TEST(UserPresetFile, HeaderCommentsAndLineEndings) {
  UserPreset preset;
  std::string error;
  ASSERT_TRUE(parseUserPreset("R318 preset\r\n# mine\r\nname: A\r\nversion: 2\r\n\r\n# tone\r\nB: Gain=3\r\n\r\n",
                              preset, error))
      << error;
  EXPECT_EQ(preset.name, "A");
  EXPECT_EQ(preset.settings, std::vector<std::string>{"B: Gain=3"});
}

TEST(UserPresetFile, DamagedFilesAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* error;  // the beginning of the message
  };
  const Case cases[] = {
      {"", "line 1:"},
      {"R319 preset\nname: x\n", "line 1:"},
      {"R318 preset\ncategory: Clean\n\nB: Gain=3\n", "line 2: the header has no name"},
      {"R318 preset\nname: x\nno colon here\n", "line 3:"},
      {"R318 preset\nname: x\n\nB: Gain=3\nB: Gain=12\n", "line 5:"},
      {"R318 preset\nname: x\n\nOversampling (distortion)=4x\n", "line 4:"},
      {"R318 preset\nname: x\n\nB: Gain\n", "line 4:"},
      {"R318 preset\nname: x\n\nWah=3\n", "line 4:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    UserPreset preset;
    std::string error;
    EXPECT_FALSE(parseUserPreset(c.text, preset, error));
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}
