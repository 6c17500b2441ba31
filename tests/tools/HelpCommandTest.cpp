// What every command of `r318` says about itself: --help answers with exit code 0 before anything is loaded,
// "--" ends the options, --version gives the product's version.
#include "plugin/Version.h"
#include "tests/tools/CliRun.h"

namespace {

class HelpCommand : public r318test::ScratchTest {};

TEST_F(HelpCommand, EveryCommandAnswersHelp) {
  for (const char* command : {"bench", "demo", "info", "ir-export", "play", "render", "screenshot"}) {
    for (const char* flag : {"--help", "-h"}) {
      auto const r = r318test::run(R318_CLI, {command, flag}, dir_);
      EXPECT_EQ(r.exitCode, 0) << command << " " << flag << ": " << r.err;
      EXPECT_EQ(r.out.rfind(std::string("usage: r318 ") + command, 0), 0u) << r.out;
      EXPECT_EQ(r.err, "") << command;
    }
  }
  EXPECT_TRUE(filesInFolder().empty()) << "asking for help writes nothing";
  auto const version = r318test::run(R318_CLI, {"--version"}, dir_);
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string("r318 ") + r318::PLUGIN_VERSION + "\n");
}

// After "--" a name that begins with "-" is a file, and "--help" is no longer a question.
TEST_F(HelpCommand, DoubleDashEndsTheOptions) {
  struct Case {
    std::vector<std::string> args;
    const char* expected;
  };
  for (const auto& c : {Case{{"info", "--", "-weird.clap"}, "-weird.clap"}, Case{{"info", "--", "--help"}, "--help"},
                        Case{{"render", "--", "-in.wav", "out.wav"}, "-in.wav: No such file"},
                        Case{{"screenshot", "--width", "300", "--", "-x.png", "y.png"}, "one output file only"},
                        Case{{"bench", "--", "extra"}, "unexpected argument \"extra\""},
                        Case{{"play", "--", "extra"}, "unexpected argument \"extra\""}}) {
    auto const r = r318test::run(R318_CLI, c.args, dir_);
    EXPECT_NE(r.exitCode, 0) << c.args.front();
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.args.front() << ": " << r.err;
  }
}

}  // namespace
