// The command line of `r318 play`.
#include <gtest/gtest.h>

#include "tools/r318/PlayOptions.h"

namespace r318cli {
namespace {

TEST(PlayOptions, ParsesParametersPortsAndFlags) {
  PlayOptions const o = parsePlayOptions({"-p", "Channel (A/B)=B", "--in", "system:capture_2", "-pReverb=3",
                                          "--out=fx:in_l", "--out", "fx:in_r", "--state", "gig.txt", "--no-editor"});
  EXPECT_EQ(o.params, (std::vector<std::string>{"Channel (A/B)=B", "Reverb=3"}));
  EXPECT_EQ(o.in.kind, PortChoice::Kind::Named);
  EXPECT_EQ(o.in.names, std::vector<std::string>{"system:capture_2"});
  EXPECT_EQ(o.out.names, (std::vector<std::string>{"fx:in_l", "fx:in_r"}));
  EXPECT_EQ(o.stateFile, "gig.txt");
  EXPECT_FALSE(o.editor);
  EXPECT_FALSE(o.listPorts);

  PlayOptions const d = parsePlayOptions({"--out", "none"});
  EXPECT_EQ(d.in.kind, PortChoice::Kind::Default);
  EXPECT_EQ(d.out.kind, PortChoice::Kind::Unconnected);
  EXPECT_TRUE(d.editor);
  EXPECT_TRUE(parsePlayOptions({"--list-ports"}).listPorts);
}

TEST(PlayOptions, MistakesAreOneLineErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* expected;
  };
  for (const auto& c :
       {Case{{"in.wav"}, "unexpected argument \"in.wav\""}, Case{{"--in", "a:x", "--in", "b:y"}, "--in takes one port"},
        Case{{"--out", "a", "--out", "b", "--out", "c"}, "--out takes at most 2 ports"},
        Case{{"--out", "a", "--out", "none"}, "--out none cannot be combined"},
        Case{{"--in", "none", "--in", "a:x"}, "--in none cannot be combined"}, Case{{"--in"}, "--in needs a value"},
        Case{{"--no-editor=yes"}, "--no-editor takes no value"}}) {
    try {
      parsePlayOptions(c.args);
      ADD_FAILURE() << "accepted: " << c.expected;
    } catch (const CliError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace r318cli
