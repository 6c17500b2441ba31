// `r318 demo` and `r318 bench` end to end with the plug-in's module.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "tests/tools/CliRun.h"

namespace {

class DemoCommand : public r318test::ScratchTest {};

TEST_F(DemoCommand, WritesTheDiAndThreeRendersAndSaysWhereAndHowFast) {
  std::string const folder = path("new/demo");
  auto const r = r318test::run(R318_CLI, {"demo", folder, "--plugin", R318_CLAP}, dir_);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r318test::Wav const di = r318test::readWav(folder + "/di.wav");
  EXPECT_EQ(di.rate, 48000);
  EXPECT_EQ(di.channels, 1);
  EXPECT_EQ(di.frames(), 20u * 48000);
  float peak = 0;
  for (float s : di.samples) peak = std::max(peak, std::fabs(s));
  EXPECT_NEAR(peak, 0.5f, 1e-3f);
  EXPECT_NE(r.out.find(folder + "/di.wav"), std::string::npos) << r.out;
  for (const char* name : {"clean-a.wav", "crunch-b-reverb.wav", "high-gain-b-speaker.wav"}) {
    r318test::Wav const out = r318test::readWav(folder + "/" + name);
    EXPECT_EQ(out.rate, 48000) << name;
    EXPECT_GE(out.frames(), di.frames()) << name;
    EXPECT_NE(r.out.find(folder + "/" + name), std::string::npos) << r.out;
  }
  size_t lines = 0;
  for (size_t at = 0; (at = r.out.find("x real time", at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, 3u) << r.out;

  // A recording of the user's under one of the demo's names stays: the demo replaces only its own files.
  r318test::Wav const mine{1, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, std::vector<float>(441, 0.25f)};
  r318test::writeWav(folder + "/clean-a.wav", mine);
  std::string const before = r318test::slurp(folder + "/clean-a.wav"), diBytes = r318test::slurp(folder + "/di.wav");
  auto const again = r318test::run(R318_CLI, {"demo", folder, "--plugin", R318_CLAP}, dir_);
  EXPECT_NE(again.exitCode, 0);
  EXPECT_NE(again.err.find("clean-a.wav: is not a file of an earlier demo and stays as it is"), std::string::npos)
      << again.err;
  EXPECT_EQ(r318test::slurp(folder + "/clean-a.wav"), before);
  EXPECT_EQ(r318test::slurp(folder + "/di.wav"), diBytes) << "nothing is written before every name is checked";
}

TEST_F(DemoCommand, BenchPrintsEveryCombination) {
  auto const r = r318test::run(R318_CLI, {"bench", "--seconds", "0.1", "--plugin", R318_CLAP}, dir_);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  int rows = 0;
  while (std::getline(lines, line)) {
    if (line.find('%') == std::string::npos || line.find("CPU") != std::string::npos) continue;
    ++rows;
    EXPECT_TRUE(line.find("default") == 0 || line.find("high gain") == 0) << line;
    EXPECT_TRUE(line.find("mono") != std::string::npos || line.find("stereo") != std::string::npos) << line;
  }
  EXPECT_EQ(rows, 2 * 3 * 3) << r.out;
  for (const char* os : {" 1x ", " 2x ", " 4x "}) EXPECT_NE(r.out.find(os), std::string::npos) << os;

  auto const bad = r318test::run(R318_CLI, {"bench", "--seconds", "soon"}, dir_);
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_NE(bad.err.find("--seconds needs a number"), std::string::npos) << bad.err;
}

}  // namespace
