// The command line of `r318 render`.
#include <gtest/gtest.h>

#include "tools/r318/RenderOptions.h"

namespace r318cli {
namespace {

TEST(RenderOptions, ParsesFilesParametersAndOptionsInAnyOrder) {
  RenderOptions const o =
      parseRenderOptions({"-p", "Channel (A/B)=B", "in.wav", "--block", "64", "-pReverb=3", "out.wav",
                          "--param=B: Gain=7", "--state=saved.txt", "--format", "24", "--plugin", "x.clap"});
  EXPECT_EQ(o.input, "in.wav");
  EXPECT_EQ(o.output, "out.wav");
  EXPECT_EQ(o.params, (std::vector<std::string>{"Channel (A/B)=B", "Reverb=3", "B: Gain=7"}));
  EXPECT_EQ(o.block, 64);
  EXPECT_EQ(o.stateFile, "saved.txt");
  EXPECT_EQ(o.format, SampleFormat::Pcm24);
  EXPECT_EQ(o.plugin, "x.clap");

  RenderOptions const d = parseRenderOptions({"in.wav", "--", "-odd name.wav"});
  EXPECT_EQ(d.output, "-odd name.wav");
  EXPECT_EQ(d.block, DEFAULT_BLOCK);
  EXPECT_EQ(d.format, SampleFormat::Float);
  EXPECT_TRUE(d.params.empty());
}

TEST(RenderOptions, MistakesAreOneLineErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* expected;
  };
  for (const auto& c :
       {Case{{"in.wav"}, "got 1 file"}, Case{{}, "got 0 files"}, Case{{"a.wav", "b.wav", "c.wav"}, "got 3 files"},
        Case{{"a.wav", "b.wav", "--speed", "2"}, "unknown option --speed"},
        Case{{"a.wav", "b.wav", "-p"}, "-p needs a value"},
        Case{{"a.wav", "b.wav", "--state="}, "--state needs a value"},
        Case{{"a.wav", "b.wav", "--block", "0"}, "from 1 to 65536"},
        Case{{"a.wav", "b.wav", "--block", "65537"}, "from 1 to 65536"},
        Case{{"a.wav", "b.wav", "--block=64k"}, "not \"64k\""},
        Case{{"a.wav", "b.wav", "--format", "8"}, "choose float, 16, 24 or 32"}}) {
    try {
      parseRenderOptions(c.args);
      ADD_FAILURE() << "accepted: " << c.expected;
    } catch (const CliError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace r318cli
