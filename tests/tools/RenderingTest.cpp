// renderFile in-process with the fake delay module: progress reports and an interrupted render.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/tools/CliRun.h"
#include "tools/r318/Rendering.h"

namespace r318cli {
namespace {

class Rendering : public r318test::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    r318test::writeWav(path("in.wav"), {1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16, std::vector<float>(200000, 0.25f)});
  }
  RenderJob job() const {
    return {path("in.wav"), path("out.wav"), R318_FAKE_CLAP, {}, "", 64, SampleFormat::Float, "", ""};
  }
};

TEST_F(Rendering, ProgressRisesToCompletion) {
  std::vector<double> seen;
  double tail = 0;
  RenderResult const r = renderFile(job(), [&](double f, double t) { seen.push_back(f), tail = t; });
  ASSERT_GE(seen.size(), 2u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GE(seen.front(), 0.0);
  EXPECT_EQ(seen.back(), 1.0);
  EXPECT_DOUBLE_EQ(tail, (r.outputFrames - r.inputFrames) / 48000.0);
  EXPECT_EQ(r.inputFrames, 200000);
  EXPECT_EQ(r.latency, 31u);
  EXPECT_GT(r.realTimeFactor(), 0.0);
}

TEST_F(Rendering, InterruptionStopsWithAnErrorAndLeavesNothingBehind) {
  int polls = 0;
  try {
    renderFile(job(), {}, [&] { return ++polls > 100; });
    ADD_FAILURE() << "an interrupted render reported success";
  } catch (const CliError& e) {
    EXPECT_NE(std::string(e.what()).find("interrupted"), std::string::npos) << e.what();
  }
  EXPECT_EQ(polls, 101);
  EXPECT_EQ(filesInFolder(), std::vector<std::string>{"in.wav"});
}

}  // namespace
}  // namespace r318cli
