// lv2file, Debian's command-line LV2 renderer, runs the mono plug-in over a file with the settings given on
// its command line (the oversampling among them): every sample equals `r318 render` with the same settings at
// 1x, 2x and 4x, once lv2file's output is moved back by the plug-in's latency, which it keeps.
#include "tests/lv2/ForeignHost.h"

using namespace r318lv2test;

class Lv2file : public r318test::ScratchTest {};

TEST_F(Lv2file, RendersEqualR318RenderAtEachOversampling) {
  const std::string lv2file = installed("lv2file");
  if (lv2file.empty()) GTEST_SKIP() << "lv2file is not installed (apt-get install lv2file)";
  showHostsTheBundle();
  constexpr uint32_t BLOCK = 512;  // lv2file's default, given anyway
  const Signal in = plucks(1.2);
  r318test::writeWav(path("in.wav"), {1, HOST_RATE, SF_FORMAT_WAV | SF_FORMAT_FLOAT, in});
  const struct {
    const char* factor;
    const char* port;
  } factors[] = {{"1x", "oversampling:0"}, {"2x", "oversampling:1"}, {"4x", "oversampling:2"}};
  for (const auto& f : factors) {
    const Command lv2fileRun = hostCommand(
        lv2file, {"-i", path("in.wav"), "-o", path("out.wav"), "-b", std::to_string(BLOCK), "-p", f.port, "-p",
                  "channel:1", "-p", "b_gain:7", "-p", "input_reference:1", "--ignore-clipping", monoUri()});
    const r318test::RunResult run = r318test::run(lv2fileRun.program, lv2fileRun.args, dir_);
    ASSERT_EQ(run.exitCode, 0) << f.factor << "\n" << run.out << run.err;
    const Signal hosted = r318test::readWav(path("out.wav")).samples;
    const Signal rendered = r318Render(
        dir_, in, {std::string("Oversampling=") + f.factor, "Channel (A/B)=B", "B: Gain=7", "Input reference=0 dBFS"},
        BLOCK);
    ASSERT_EQ(hosted.size(), in.size()) << f.factor;
    EXPECT_EQ(differenceFrom(hosted, HOST_LATENCY, rendered, in.size() - HOST_LATENCY), 0.0) << f.factor;
  }
}
