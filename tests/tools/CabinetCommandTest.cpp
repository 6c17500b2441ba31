// `r318 ir-export` and `render --ir` end to end, on the demo riff: the built-in loudspeaker model written as a
// response and loaded back plays as loud as the model, and so does a response of another colour, matched to it;
// a file that is no response is one line and exit code 1.
#include <cmath>

#include "tests/tools/CliRun.h"
#include "tools/r318/DemoRiff.h"

namespace {

using r318test::readWav;
using r318test::Wav;

constexpr int RATE = 48000;

double rmsDb(const Wav& w) {
  double sum = 0;
  for (float x : w.samples) sum += double(x) * x;
  return 10 * std::log10(sum / std::max<size_t>(1, w.samples.size()));
}

class CabinetCommand : public r318test::ScratchTest {
 protected:
  r318test::RunResult r318(const std::vector<std::string>& args) { return r318test::run(R318_CLI, args, dir_); }
  // The riff through channel B at gain 7, with the given cabinet options; the output's level in dB.
  double riffThrough(const std::string& name, std::vector<std::string> cabinet) {
    std::vector<std::string> args = {"render", path("riff.wav"), path(name), "-p", "Channel=B", "-p", "B: Gain=7"};
    args.insert(args.end(), cabinet.begin(), cabinet.end());
    auto const r = r318(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return rmsDb(readWav(path(name)));
  }
  void SetUp() override {
    ScratchTest::SetUp();
    std::vector<float> riff = r318cli::demoGuitar(RATE);
    riff.resize(3 * RATE);  // the chugs
    r318test::writeWav(path("riff.wav"), Wav{1, RATE, SF_FORMAT_WAV | SF_FORMAT_FLOAT, riff});
  }
};

TEST_F(CabinetCommand, TheModelAsAResponseAndADarkerResponsePlayAsLoudAsTheModel) {
  auto const exported = r318({"ir-export", path("model.wav")});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  Wav const model = readWav(path("model.wav"));
  ASSERT_EQ(model.channels, 1);
  EXPECT_EQ(model.rate, RATE);
  EXPECT_GT(model.frames(), 100u);
  EXPECT_LE(model.frames(), size_t(RATE / 4));

  // A darker cabinet: the model through a one-pole low-pass at 1.5 kHz, twice as loud in the file.
  Wav darker = model;
  float y = 0;
  float const a = std::exp(float(-2 * M_PI * 1500.0 / RATE));
  for (float& x : darker.samples) x = y = 2 * (1 - a) * x + a * y;
  r318test::writeWav(path("darker.wav"), darker);

  double const modelDb = riffThrough("model-out.wav", {"-p", "Speaker=On"});
  double const asResponse = riffThrough("response-out.wav", {"--ir", path("model.wav")});
  double const darkerDb = riffThrough("darker-out.wav", {"--ir", path("darker.wav")});
  double const trimmed = riffThrough("trimmed-out.wav", {"--ir", path("model.wav"), "-p", "Cabinet response level=-6"});
  EXPECT_NEAR(asResponse, modelDb, 0.3);
  EXPECT_NEAR(darkerDb, modelDb, 1.0);
  EXPECT_NEAR(trimmed, asResponse - 6, 0.1);
}

TEST_F(CabinetCommand, AFileThatIsNoResponseIsOneLine) {
  r318test::writeWav(path("silent.wav"), Wav{1, RATE, SF_FORMAT_WAV | SF_FORMAT_PCM_16, std::vector<float>(480)});
  for (std::string const& file : {path("missing.wav"), path("silent.wav")}) {
    auto const r = r318({"render", path("riff.wav"), path("out.wav"), "--ir", file});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind("r318 render: --ir ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

}  // namespace
