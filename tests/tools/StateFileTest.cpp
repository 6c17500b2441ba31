// Saved-state files on disk and the settings `r318 play` remembers: where they live, how damage is told apart
// from a state, that writing never leaves a half file, and that a damaged file is kept under another name.
#include <gtest/gtest.h>

#include <map>

#include "tests/tools/CliRun.h"
#include "tools/r318/RememberedState.h"
#include "tools/r318/StateFile.h"

namespace r318cli {
namespace {

namespace fs = std::filesystem;

TEST(StateFile, TellsAStateFromDamage) {
  struct Case {
    std::string text;
    std::string damage;
  };
  for (const auto& c :
       {Case{"0=5\n1=0.33333333333333331\n999=0\n", ""}, Case{"3=-1e-05", ""},
        Case{"24=5\n\n", "line 2 is not ID=NUMBER"}, Case{"", "empty"}, Case{std::string("0=5\n1=\0", 7), "not text"},
        Case{"0=5\n1=2x\n", "line 2 is not"}, Case{"=5\n", "line 1 is not"}, Case{"-1=5\n", "line 1 is not"},
        Case{"0=5\r\n", "line 1 is not"}, Case{"<html>", "line 1 is not"}})
    EXPECT_EQ(stateDamage(c.text).substr(0, c.damage.size()), c.damage) << c.text;
}

class StateFolder : public r318test::ScratchTest {};

TEST_F(StateFolder, WritesAtomicallyAndLeavesNoTemporaryFile) {
  fs::path const file = dir_ / "r318.state";
  writeFileAtomically(file, "0=1\n");
  writeFileAtomically(file, "0=2\n");
  EXPECT_EQ(r318test::slurp(file), "0=2\n");
  EXPECT_EQ(filesInFolder(), std::vector<std::string>{"r318.state"});
  EXPECT_THROW(writeFileAtomically(dir_ / "missing" / "r318.state", "0=1\n"), CliError);
  EXPECT_EQ(filesInFolder(), std::vector<std::string>{"r318.state"});

  fs::create_symlink(file, dir_ / "link.state");
  writeFileAtomically(dir_ / "link.state", "0=3\n");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.state")) << "a settings file kept elsewhere stays linked";
  EXPECT_EQ(r318test::slurp(file), "0=3\n");
}

TEST_F(StateFolder, SetsDamagedFilesAsideWithoutReplacingEarlierOnes) {
  fs::path const file = dir_ / "r318.state";
  for (const char* text : {"first", "second"}) {
    writeFileAtomically(file, text);
    fs::path const aside = setAside(file);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(r318test::slurp(aside), text);
  }
  EXPECT_EQ(r318test::slurp(dir_ / "r318.state.damaged"), "first");
  EXPECT_EQ(r318test::slurp(dir_ / "r318.state.damaged-2"), "second");
}

TEST_F(StateFolder, RemembersOnlyChangesAndRecallsWhatItWrote) {
  RememberedState state(dir_ / "config" / "r318" / "r318.state");
  EXPECT_FALSE(state.recall().text) << "nothing remembered yet";
  state.remember("0=7\n");
  EXPECT_EQ(RememberedState(state.file()).recall().text, "0=7\n");
  fs::remove(state.file());
  state.remember("0=7\n");
  EXPECT_FALSE(fs::exists(state.file())) << "unchanged settings are not written again";

  writeFileAtomically(state.file(), "0=7\n1=\n");
  RememberedState::Recall const damaged = state.recall();
  EXPECT_FALSE(damaged.text);
  EXPECT_EQ(damaged.notice, "the remembered settings in " + state.file().string() +
                                " are damaged (line 2 is not ID=NUMBER); kept as " + state.file().string() +
                                ".damaged, starting from the defaults");
  EXPECT_EQ(r318test::slurp(state.file().string() + ".damaged"), "0=7\n1=\n");
  state.remember("0=7\n");
  EXPECT_EQ(r318test::slurp(state.file()), "0=7\n") << "written again once the damaged file is set aside";
}

TEST(SettingsFolder, FollowsTheXdgRulesAndIgnoresOddValues) {
  struct Case {
    std::map<std::string, std::string> env;
    std::optional<fs::path> expected;
  };
  fs::path const fromPasswd = *settingsFolder([](const char*) { return nullptr; });
  for (const auto& c : {Case{{{"XDG_CONFIG_HOME", "/x/cfg"}, {"HOME", "/home/u"}}, fs::path("/x/cfg/r318")},
                        Case{{{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/u"}}, fs::path("/home/u/.config/r318")},
                        Case{{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u/"}}, fs::path("/home/u/.config/r318")},
                        Case{{{"HOME", "relative/home"}}, fromPasswd}, Case{{{"HOME", ""}}, fromPasswd}}) {
    auto const env = [&](const char* name) -> const char* {
      auto const it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(settingsFolder(env), c.expected) << (c.env.count("HOME") ? c.env.at("HOME") : "");
  }
  EXPECT_EQ(fromPasswd.filename(), "r318");
  EXPECT_TRUE(fromPasswd.is_absolute());
}

}  // namespace
}  // namespace r318cli
