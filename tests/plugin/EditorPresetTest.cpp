// The editor's preset row bound to an instance: the arrows and the menu load the factory bank, then the user's
// files, through the preset-load path (the host hears of the load and rescans), and the row tells when a held
// value moved away from the preset.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "plugin/FactoryPresets.h"
#include "tests/plugin/EditorFixture.h"

namespace r318::test {
namespace {

// A private XDG_DATA_HOME with one user preset in it, removed afterwards.
struct UserFolder {
  std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("r318-editor-presets-" + std::to_string(::getpid()));
  UserFolder() {
    const std::filesystem::path folder = data / "r318" / "presets";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "mine.r318preset")
        << "R318 preset\nname: My Lead\ncategory: Lead\n\nChannel (A/B)=B\nB: Gain=8.5\n";
    std::ofstream(folder / "broken.r318preset") << "not a preset\n";
    std::ofstream(folder / "notes.txt") << "R318 preset\nname: Not Listed\n\n";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  }
  ~UserFolder() {
    ::unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(data);
  }
};

class EditorPresets : public BoundEditor {
 protected:
  UserFolder folder;
  int factory = factoryPresetCount();
  std::string shownName() const { return gui->readPreset().name; }
};

TEST_F(EditorPresets, ArrowsStepThroughTheFactoryBankThenTheUserPresets) {
  const r318gui::PresetList list = gui->listPresets();
  ASSERT_EQ(static_cast<int>(list.entries.size()), factory + 1) << "damaged and foreign files are left out";
  EXPECT_EQ(list.entries.back().name, "My Lead");
  EXPECT_EQ(list.entries.back().category, "User");
  EXPECT_EQ(list.current, -1);
  EXPECT_EQ(shownName(), "");

  gui->stepPreset(+1);
  EXPECT_EQ(shownName(), factoryPreset(0).name);
  EXPECT_EQ(host.presetsLoaded.load(), 1);
  EXPECT_GE(host.rescanRequests.load(), 1);
  gui->stepPreset(+1);
  EXPECT_EQ(shownName(), factoryPreset(1).name);
  gui->stepPreset(-1);
  gui->stepPreset(-1);
  EXPECT_EQ(shownName(), "My Lead") << "previous from the first wraps to the last user preset";
  EXPECT_EQ(value(P_CHANNEL), 1.0);
  EXPECT_EQ(gui->listPresets().current, factory);
  gui->stepPreset(+1);
  EXPECT_EQ(shownName(), factoryPreset(0).name);
  EXPECT_EQ(host.presetsLoaded.load(), 5);
}

TEST_F(EditorPresets, ChangedMarkFollowsHeldValuesAndClearsOnReload) {
  gui->stepPreset(+1);
  EXPECT_FALSE(gui->readPreset().changed);
  set(P_INSTRUMENT_LEVEL, value(P_INSTRUMENT_LEVEL) * 2);  // the guitar's level is no part of a preset
  EXPECT_FALSE(gui->readPreset().changed);
  gui->setKnob(0, gui->knobVal(0) + 1);
  EXPECT_TRUE(gui->readPreset().changed);
  gui->stepPreset(+1);
  gui->stepPreset(-1);
  EXPECT_FALSE(gui->readPreset().changed);
  EXPECT_EQ(shownName(), factoryPreset(0).name);
}

TEST_F(EditorPresets, MenuChoiceLoadsThePresetOfItsLine) {
  gui->openPresetMenu();
  ASSERT_EQ(static_cast<int>(gui->menuEntries.size()), factory + 1);
  const int last = factory;  // the user preset, the menu's last entry
  // Find the window point of the last entry by scanning the plot area for the line that hits it.
  double hitX = -1, hitY = -1;
  for (double y = lowerY(r318gui::PLOT_TOP); y < lowerY(r318gui::LOWER_HEIGHT) && hitX < 0; y += 2)
    for (double x = 0; x < gui->width && hitX < 0; x += 8)
      if (gui->hitPresetMenu(x, y) == last) hitX = x, hitY = y;
  ASSERT_GE(hitX, 0) << "the last entry is on the menu";
  EXPECT_TRUE(gui->press(1, hitX, hitY, 0));
  EXPECT_FALSE(gui->menuOpen);
  EXPECT_EQ(shownName(), "My Lead");
  EXPECT_EQ(host.presetsLoaded.load(), 1);
}

TEST_F(EditorPresets, SaveWritesTheNextFreeUserPresetAndShowsIt) {
  gui->stepPreset(+1);
  gui->setKnob(0, gui->knobVal(0) + 1);
  const double volume = value(P_A_VOLUME);
  const double save = lowerX((r318gui::SAVE_X0 + r318gui::SAVE_X1) / 2);
  const double row = lowerY((r318gui::ROW_Y0 + r318gui::ROW_Y1) / 2);
  ASSERT_TRUE(gui->press(1, save, row, 0));
  EXPECT_EQ(gui->saveError, "");
  EXPECT_EQ(shownName(), "My preset 1");
  EXPECT_FALSE(gui->readPreset().changed);
  gui->press(1, save, row, 10);
  EXPECT_EQ(shownName(), "My preset 2");

  const std::filesystem::path presets = folder.data / "r318" / "presets";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(presets))
    files += entry.path().filename().string()[0] != '.';
  EXPECT_EQ(files, 5) << "the two saved next to the three there were, and no temporary file left";
  const r318gui::PresetList list = gui->listPresets();
  EXPECT_EQ(list.current, factory + 2) << "the user presets by file name, in any case: mine, My preset 1, 2";

  set(P_A_VOLUME, 0);
  EXPECT_TRUE(gui->readPreset().changed);
  gui->stepPreset(-1);
  EXPECT_EQ(shownName(), "My preset 1");
  EXPECT_EQ(value(P_A_VOLUME), volume);
  EXPECT_FALSE(gui->readPreset().changed);
}

TEST_F(EditorPresets, SaveWithoutAFolderShowsWhy) {
  ::setenv("XDG_DATA_HOME", "/proc/none", 1);
  gui->press(1, lowerX((r318gui::SAVE_X0 + r318gui::SAVE_X1) / 2), lowerY((r318gui::ROW_Y0 + r318gui::ROW_Y1) / 2), 0);
  EXPECT_NE(gui->saveError, "");
  EXPECT_EQ(shownName(), "");
  gui->hover = r318gui::ID_PRESET_SAVE;
  gui->helpVisible = true;
  EXPECT_NE(gui->helpText().find("failed"), std::string::npos) << gui->helpText();
}

}  // namespace
}  // namespace r318::test
