// Presets on the command line: `r318 presets`, and --preset KEY|FILE, which loads the same values as the CLAP
// preset-load does and puts the -p settings on top.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>

#include "plugin/FactoryPresets.h"
#include "tests/tools/CliRun.h"
#include "tools/r318/PluginSession.h"
#include "tools/r318/PresetArgs.h"

namespace {

using r318test::readWav;
using r318test::Wav;
using r318test::writeWav;

const char* const MY_PRESET = "R318 preset\nname: Mine\n\nChannel (A/B)=B\nB: Gain=6.5\n";

class PresetsCommand : public r318test::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    std::filesystem::create_directories(dir_ / "r318" / "presets");
  }
  void TearDown() override {
    ::unsetenv("XDG_DATA_HOME");
    ScratchTest::TearDown();
  }
  std::string userFile(const std::string& name, const std::string& text) const {
    const std::string file = (dir_ / "r318" / "presets" / name).string();
    std::ofstream(file) << text;
    return file;
  }
  r318test::RunResult r318(std::vector<std::string> args) { return r318test::run(R318_CLI, args, dir_); }
};

// Every factory preset, resolved as the command line resolves it, gives the table's values over the defaults.
TEST_F(PresetsCommand, EveryKeyGivesTheValuesOfTheTable) {
  r318cli::PluginSession session(R318_CLAP, r318cli::PluginSession::Pool::none);
  for (int i = 0; i < r318::factoryPresetCount(); ++i) {
    const r318::FactoryPreset& preset = r318::factoryPreset(i);
    SCOPED_TRACE(preset.key);
    double expected[r318::NUM_PARAMS];
    for (int id = 0; id < r318::NUM_PARAMS; ++id) expected[id] = r318::PD[id].def;
    std::string error;
    ASSERT_TRUE(r318::factoryPresetValues(preset, expected, error)) << error;
    double got[r318::NUM_PARAMS];
    for (int id = 0; id < r318::NUM_PARAMS; ++id) got[id] = r318::PD[id].def;
    for (const r318cli::ParamSetting& s : session.resolve(r318cli::presetSettings(preset.key))) got[s.id] = s.value;
    for (int id = 0; id < r318::NUM_PARAMS; ++id) EXPECT_EQ(got[id], expected[id]) << r318::PD[id].name;
  }
  // A user file: its settings, and the defaults of what it does not name.
  const std::vector<r318cli::ParamSetting> mine =
      session.resolve(r318cli::presetSettings(userFile("mine.r318preset", MY_PRESET)));
  std::map<uint32_t, double> byId;
  for (const r318cli::ParamSetting& s : mine) byId[s.id] = s.value;
  EXPECT_EQ(byId.at(r318::P_CHANNEL), 1.0);
  EXPECT_EQ(byId.at(r318::P_B_GAIN), 6.5);
  EXPECT_EQ(byId.at(r318::P_REVERB), 0.0);
  EXPECT_EQ(byId.count(r318::P_INSTRUMENT_LEVEL), 0u);
}

TEST_F(PresetsCommand, RenderWithAPresetSoundsAsItsSettingsWithTheParamsOnTop) {
  Wav in{1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, std::vector<float>(4800)};
  for (size_t n = 0; n < in.samples.size(); ++n) in.samples[n] = 0.4f * std::sin(0.03f * n);
  writeWav(path("in.wav"), in);
  const r318::FactoryPreset& preset = *r318::findFactoryPreset("singing-lead");
  std::vector<std::string> bySettings = {"render", path("in.wav"), path("a.wav")};
  for (const char* const* s = preset.settings; *s; ++s) bySettings.insert(bySettings.end(), {"-p", *s});
  bySettings.insert(bySettings.end(), {"-p", "Reverb=0"});
  ASSERT_EQ(r318(bySettings).exitCode, 0);
  const auto byPreset =
      r318({"render", path("in.wav"), path("b.wav"), "-p", "Reverb=0", "--preset", "singing-lead", "--block", "256"});
  ASSERT_EQ(byPreset.exitCode, 0) << byPreset.err;
  EXPECT_EQ(readWav(path("a.wav")).samples, readWav(path("b.wav")).samples);
}

TEST_F(PresetsCommand, ListsThePresetsAndReportsMistakes) {
  userFile("mine.r318preset", MY_PRESET);
  const std::string damaged = userFile("broken.r318preset", "R318 preset\nname: Broken\n\nB: Gain=loud\n");
  const auto list = r318({"presets"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  for (int i = 0; i < r318::factoryPresetCount(); ++i) {
    EXPECT_NE(list.out.find(r318::factoryPreset(i).key), std::string::npos);
    EXPECT_NE(list.out.find(r318::factoryPreset(i).description), std::string::npos);
  }
  EXPECT_NE(list.out.find("Mine"), std::string::npos) << list.out;
  EXPECT_NE(list.err.find("skipped " + damaged + ": line 4:"), std::string::npos) << list.err;

  const auto unknown = r318({"render", "in.wav", path("x.wav"), "--preset", "clean-b"});
  EXPECT_NE(unknown.exitCode, 0);
  EXPECT_NE(unknown.err.find("no factory preset has the key \"clean-b\" (keys: clean-a,"), std::string::npos)
      << unknown.err;
  const auto broken = r318({"screenshot", path("x.png"), "--preset", damaged});
  EXPECT_NE(broken.exitCode, 0);
  EXPECT_NE(broken.err.find(damaged + ": line 4:"), std::string::npos) << broken.err;
  EXPECT_FALSE(std::filesystem::exists(path("x.png")));
}

}  // namespace
