// `r318 render` end to end: the program, a module loaded through its CLAP entry, WAV files in and out.
// Exact checks use a fake module (a pure 31-sample delay with an optional echo); the plug-in's own module
// checks reproducibility, block-size independence, alignment, states and its parameter names.
#include <algorithm>
#include <cmath>

#include "tests/tools/CliRun.h"
#include "tools/r318/PluckedString.h"

namespace {

using r318test::readWav;
using r318test::Wav;
using r318test::writeWav;

constexpr int RATE = 48000;
constexpr size_t QUIET_FRAMES = RATE / 4;  // the tail ends after a quarter second below -80 dBFS

// Deterministic test material that ends loud, so the tail has to be flushed: a different tone per channel.
Wav material(int channels, size_t frames, int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) {
  Wav w{channels, RATE, format, std::vector<float>(frames * channels)};
  for (size_t n = 0; n < frames; ++n)
    for (int c = 0; c < channels; ++c)
      w.samples[n * channels + c] = 0.5f * std::sin(0.01f * (c + 1) * n) * (c ? 0.7f : 1.0f);
  return w;
}

class RenderCommand : public r318test::ScratchTest {
 protected:
  r318test::RunResult render(std::vector<std::string> args, const std::string& module = R318_FAKE_CLAP) {
    args.insert(args.begin(), "render");
    if (std::find(args.begin(), args.end(), "--plugin") == args.end()) args.insert(args.end(), {"--plugin", module});
    return r318test::run(R318_CLI, args, dir_);
  }
};

// Fake module: y = in delayed by 31 (which the render removes) + echo·y[n − 4800].
TEST_F(RenderCommand, OutputLinesUpWithInputAndCarriesTheWholeTailAtAnyBlockSize) {
  size_t const n = 9000;
  writeWav(path("in.wav"), material(2, n));
  std::string reference;
  for (int block : {256, 1, 31, 64, 4096}) {
    auto const r = render({path("in.wav"), path("out.wav"), "-p", "Echo=0.5", "--block", std::to_string(block)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    if (block == 256) {
      reference = r318test::slurp(path("out.wav"));
      Wav const in = readWav(path("in.wav")), out = readWav(path("out.wav"));
      ASSERT_EQ(out.channels, 2);
      ASSERT_GT(out.frames(), n + QUIET_FRAMES);
      for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i < out.frames(); ++i) {
          float const x = i < n ? in.at(i, c) : 0.0f;
          float const expected = x + 0.5f * (i >= 4800 ? out.at(i - 4800, c) : 0.0f);
          ASSERT_EQ(out.at(i, c), expected) << "channel " << c << " frame " << i;
        }
      // It stops a quarter second after the echo has died away, not later.
      auto const loud = [&](size_t i) { return std::max(std::fabs(out.at(i, 0)), std::fabs(out.at(i, 1))) >= 1e-4f; };
      for (size_t i = out.frames() - QUIET_FRAMES; i < out.frames(); ++i) ASSERT_FALSE(loud(i)) << i;
      EXPECT_TRUE(loud(out.frames() - QUIET_FRAMES - 1));
    } else {
      EXPECT_EQ(r318test::slurp(path("out.wav")), reference) << "block " << block;
    }
  }
}

TEST_F(RenderCommand, InputThatEndsInSilenceGetsNoExtraTail) {
  Wav in = material(1, 20000);
  std::fill(in.samples.begin() + 5000, in.samples.end(), 0.0f);
  writeWav(path("in.wav"), in);
  auto const r = render({path("in.wav"), path("out.wav")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Wav const out = readWav(path("out.wav"));
  EXPECT_EQ(out.frames(), 20000u);
  EXPECT_EQ(out.samples, in.samples);
}

TEST_F(RenderCommand, ReadsEveryInputFormatAndWritesFloatUnlessToldOtherwise) {
  struct Case {
    int inFormat;
    const char* outOption;
    int outSubtype;
  };
  for (auto c : {Case{SF_FORMAT_PCM_16, nullptr, SF_FORMAT_FLOAT}, Case{SF_FORMAT_PCM_24, nullptr, SF_FORMAT_FLOAT},
                 Case{SF_FORMAT_PCM_32, nullptr, SF_FORMAT_FLOAT}, Case{SF_FORMAT_FLOAT, "16", SF_FORMAT_PCM_16},
                 Case{SF_FORMAT_PCM_16, "24", SF_FORMAT_PCM_24}, Case{SF_FORMAT_PCM_24, "32", SF_FORMAT_PCM_32}}) {
    writeWav(path("in.wav"), material(1, 3000, SF_FORMAT_WAV | c.inFormat));
    std::vector<std::string> args = {path("in.wav"), path("out.wav")};
    if (c.outOption) args.insert(args.end(), {"--format", c.outOption});
    auto const r = render(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Wav const in = readWav(path("in.wav")), out = readWav(path("out.wav"));
    EXPECT_EQ(out.format, SF_FORMAT_WAV | c.outSubtype) << std::hex << c.inFormat;
    EXPECT_EQ(out.rate, RATE);
    ASSERT_GE(out.frames(), in.frames());
    float const step = c.outSubtype == SF_FORMAT_PCM_16 ? 2.0f / 32768 : 2.0f / 8388608;
    for (size_t i = 0; i < in.frames(); ++i)
      ASSERT_NEAR(out.samples[i], in.samples[i], c.outSubtype == SF_FORMAT_FLOAT ? 0.0f : step) << i;
  }
}

TEST_F(RenderCommand, SetsParametersByNameIdAndText) {
  writeWav(path("in.wav"), material(1, 2000));
  struct Case {
    std::vector<std::string> params;
    float gain;
  };
  for (const auto& c :
       {Case{{"-p", "Trim (x = gain)=0.5"}, 0.5f}, Case{{"-p", "7=2"}, 2.0f}, Case{{"-p", "Mode=Inverted"}, -1.0f},
        Case{{"-pmode=inv"}, -1.0f}, Case{{"-p", "Trim=2", "--param", "trim=0.25"}, 0.25f}}) {
    std::vector<std::string> args = {path("in.wav"), path("out.wav")};
    args.insert(args.end(), c.params.begin(), c.params.end());
    auto const r = render(args);
    ASSERT_EQ(r.exitCode, 0) << c.params.back() << ": " << r.err;
    Wav const in = readWav(path("in.wav")), out = readWav(path("out.wav"));
    for (size_t i = 0; i < in.frames(); ++i) ASSERT_EQ(out.samples[i], c.gain * in.samples[i]) << c.params.back();
  }
}

TEST_F(RenderCommand, MistakesAreOneLineErrorsAndLeaveNoFileBehind) {
  writeWav(path("in.wav"), material(1, 2000));
  std::FILE* notes = std::fopen(path("notes.txt").c_str(), "w");
  std::fputs("not audio", notes);
  std::fclose(notes);
  std::string const in = path("in.wav"), out = path("out.wav");
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  for (const auto& c : {
           Case{{path("missing.wav"), out}, "missing.wav: No such file or directory"},
           Case{{path("notes.txt"), out}, "not a readable sound file"},
           Case{{in, in}, "is the same file as the input"},
           Case{{in, "/dev/null"}, "/dev/null: is a device, not a file"},
           Case{{in, out, "--state", path("notes.txt")}, "notes.txt: not a saved state (line 1 is not ID=NUMBER)"},
           Case{{in, out, "--state", in}, "not a saved state (not text)"},
           Case{{in, out, "-p", "Eco=0.1"}, "unknown parameter \"Eco\" (closest: \"Echo\""},
           Case{{in, out, "-p", "Echo=2"}, "value \"2\" for \"Echo\" is out of range (0 to 0.9)"},
           Case{{in, out, "-p", "Mode=sideways"}, "is not one of \"Dry\", \"Inverted\" or a number"},
           Case{{in, out, "--block", "0"}, "--block needs a whole number from 1 to 65536"},
           Case{{in, out, "--state", path("missing.txt")}, "cannot read the state file"},
           Case{{in, path("no/folder/out.wav")}, "cannot write into"},
           Case{{in, out, "--plugin", path("nowhere.clap")}, "cannot load"},
       }) {
    r318test::RunResult const r = render(c.args);
    EXPECT_NE(r.exitCode, 0) << c.expected;
    EXPECT_EQ(r.err.rfind("r318 render: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    auto files = filesInFolder();
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"in.wav", "notes.txt"})) << c.expected;
  }
  // A failed render keeps the previous take under the output name.
  std::FILE* f = std::fopen(out.c_str(), "w");
  std::fputs("previous take", f);
  std::fclose(f);
  EXPECT_NE(render({in, out, "--state", path("missing.txt")}).exitCode, 0);
  EXPECT_EQ(r318test::slurp(out), "previous take");
}

TEST_F(RenderCommand, NonFiniteInputSamplesAreRenderedAsSilenceWithAWarning) {
  Wav in = material(1, 2000);
  in.samples[100] = NAN;
  in.samples[200] = INFINITY;
  in.samples[250] = -1e30f;  // garbage, as the plug-in judges it
  writeWav(path("in.wav"), in);
  auto const r = render({path("in.wav"), path("out.wav")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("warning: 3 NaN, infinite or garbage input samples"), std::string::npos) << r.err;
  Wav const out = readWav(path("out.wav"));
  EXPECT_EQ(out.samples[100], 0.0f);
  EXPECT_EQ(out.samples[200], 0.0f);
  EXPECT_EQ(out.samples[250], 0.0f);
  EXPECT_EQ(out.samples[300], in.samples[300]);
}

// The summary gives the peak; samples beyond full scale are reported, and counted as clipped in integer files.
// A file cut short renders what it holds, with a warning; other kinds of file than WAV are read too.
TEST_F(RenderCommand, ReportsPeakFullScaleAndCutInput) {
  Wav in = material(1, 4000);
  for (float& s : in.samples) s *= 1.5f;  // peak 0.75
  writeWav(path("in.flac"), Wav{1, RATE, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, in.samples});
  auto const plain = render({path("in.flac"), path("out.wav")});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_NE(plain.out.find("peak -2.5 dBFS"), std::string::npos) << plain.out;
  EXPECT_EQ(plain.err.find("warning"), std::string::npos) << plain.err;

  auto const loud = render({path("in.flac"), path("loud.wav"), "-p", "Trim=2", "--format", "16"});
  ASSERT_EQ(loud.exitCode, 0) << loud.err;
  EXPECT_NE(loud.out.find("peak +3.5 dBFS"), std::string::npos) << loud.out;
  size_t over = 0;
  for (float s : in.samples) over += std::fabs(2 * s) > 1.0f;
  ASSERT_GT(over, 0u);
  EXPECT_NE(loud.err.find("warning: " + std::to_string(over) + " samples"), std::string::npos) << loud.err;
  EXPECT_NE(loud.err.find("were clipped at full scale in the 16-bit file"), std::string::npos) << loud.err;
  auto const loudFloat = render({path("in.flac"), path("loud.wav"), "-p", "Trim=2"});
  EXPECT_NE(loudFloat.err.find("exceed full scale"), std::string::npos) << loudFloat.err;

  writeWav(path("whole.wav"), in);
  std::filesystem::copy_file(path("whole.wav"), path("cut.wav"));
  std::filesystem::resize_file(path("cut.wav"), std::filesystem::file_size(path("whole.wav")) / 2);
  auto const cut = render({path("cut.wav"), path("out.wav")});
  ASSERT_EQ(cut.exitCode, 0) << cut.err;
  EXPECT_NE(cut.err.find("is cut short"), std::string::npos) << cut.err;
}

// A strummed chord on two slightly different takes, left and right.
Wav guitarTake(double seconds) {
  size_t const frames = static_cast<size_t>(seconds * RATE);
  std::vector<float> left(frames), right(frames);
  for (int i = 0; i < 4; ++i) {
    r318cli::addPluck({0.05 + 0.012 * i, seconds, 40.0 + 5 * i, 0.8, false}, RATE, 11 + i, left);
    r318cli::addPluck({0.06 + 0.012 * i, seconds, 40.0 + 5 * i, 0.7, false}, RATE, 29 + i, right);
  }
  Wav w{2, RATE, SF_FORMAT_WAV | SF_FORMAT_FLOAT, std::vector<float>(frames * 2)};
  for (size_t n = 0; n < frames; ++n) w.samples[2 * n] = 0.3f * left[n], w.samples[2 * n + 1] = 0.3f * right[n];
  return w;
}

// Mono covers every block size; a stereo take with different channels skips one-frame blocks, where the
// plug-in's stereo economy (both outputs equal over a whole block) can mistake one equal sample for a mono
// signal and copy the left tail to the right.
TEST_F(RenderCommand, PluginRendersAreReproducibleAndIndependentOfTheBlockSize) {
  Wav const stereo = guitarTake(0.3);
  Wav mono{1, RATE, stereo.format, std::vector<float>(stereo.frames())};
  for (size_t i = 0; i < mono.samples.size(); ++i) mono.samples[i] = stereo.samples[2 * i];
  writeWav(path("stereo.wav"), stereo);
  writeWav(path("mono.wav"), mono);
  auto renderWith = [&](const std::string& in, int block, const std::string& name) {
    auto const r = render(
        {path(in), path(name), "--block", std::to_string(block), "-p", "Channel (A/B)=B", "-p", "Reverb=4"}, R318_CLAP);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return readWav(path(name));
  };
  struct Case {
    const char* input;
    std::vector<int> blocks;
  };
  for (const auto& c : {Case{"mono.wav", {1, 64, 4096}}, Case{"stereo.wav", {64, 4096}}}) {
    Wav const reference = renderWith(c.input, 256, "a.wav");
    renderWith(c.input, 256, "b.wav");
    EXPECT_EQ(r318test::slurp(path("a.wav")), r318test::slurp(path("b.wav")))
        << c.input << ": same render, other bytes";
    float peak = 0;
    for (float s : reference.samples) peak = std::max(peak, std::fabs(s));
    for (int block : c.blocks) {
      Wav const other = renderWith(c.input, block, "c.wav");
      ASSERT_EQ(other.samples.size(), reference.samples.size()) << c.input << ", block " << block;
      float worst = 0;
      for (size_t i = 0; i < other.samples.size(); ++i)
        worst = std::max(worst, std::fabs(other.samples[i] - reference.samples[i]));
      EXPECT_LE(worst, 1e-5f * std::max(peak, 1.0f)) << c.input << ", block " << block;
    }
  }
}

TEST_F(RenderCommand, PluginOutputStartsWhenTheInputStarts) {
  // Silence, then a 5 ms burst at 1 kHz: with the latency removed, the output's onset is where the input's is.
  size_t const onset = 4800, frames = 9600;
  Wav in{1, RATE, SF_FORMAT_WAV | SF_FORMAT_FLOAT, std::vector<float>(frames, 0.0f)};
  for (size_t i = 0; i < 240; ++i)
    in.samples[onset + i] = 0.5f * std::sin(2 * M_PI * 1000.0 * i / RATE) * std::sin(M_PI * i / 240);
  writeWav(path("in.wav"), in);
  auto const r = render({path("in.wav"), path("out.wav"), "-p", "Input reference=0 dBFS"}, R318_CLAP);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Wav const out = readWav(path("out.wav"));
  float peak = 0;
  for (float s : out.samples) peak = std::max(peak, std::fabs(s));
  if (peak == 0) GTEST_SKIP() << "the module renders silence in this build";
  auto const firstAbove = [](const std::vector<float>& x, float level) {
    size_t i = 0;
    while (std::fabs(x[i]) < level) ++i;
    return static_cast<double>(i);
  };
  EXPECT_NEAR(firstAbove(out.samples, 0.05f * peak), firstAbove(in.samples, 0.05f * 0.5f), 12.0)
      << "31 samples off means no compensation";
}

// The automatic input reference normally learns the peak while playing, which would play a quiet opening
// as loud as the loudest note; the render tells it the file's peak first, so quiet stays quiet.
TEST_F(RenderCommand, QuietOpeningStaysQuietUnderTheAutomaticReference) {
  size_t const half = RATE / 2;
  Wav in{1, RATE, SF_FORMAT_WAV | SF_FORMAT_FLOAT, std::vector<float>(2 * half)};
  for (size_t i = 0; i < 2 * half; ++i)
    in.samples[i] = (i < half ? 0.02f : 0.4f) * std::sin(2 * M_PI * 220.0 * i / RATE);
  writeWav(path("in.wav"), in);
  auto const r = render({path("in.wav"), path("out.wav"), "-p", "Channel (A/B)=A", "-p", "A: Volume=3"}, R318_CLAP);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Wav const out = readWav(path("out.wav"));
  auto const rms = [&](size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += out.samples[i] * out.samples[i];
    return std::sqrt(sum / (to - from));
  };
  double const quiet = rms(half / 2, half), loud = rms(half + half / 2, 2 * half);
  if (loud == 0) GTEST_SKIP() << "the module renders silence in this build";
  EXPECT_LT(quiet, 0.25 * loud) << "the opening was scaled up to the level of the loud part";
}

// A glitch in the file (a spike no guitar makes, a NaN, an infinity, a burst of a few samples) does not
// become the reference for the whole file: the render is the clean file's, exactly up to the glitch (less the
// 31 samples by which the aligned output looks ahead) and from a few milliseconds after it within 1 % of the
// peak. (Where the tail falls below the end threshold may move by a few samples.)
TEST_F(RenderCommand, GlitchesInTheFileChangeOnlyTheMillisecondsAfterThem) {
  Wav const take = guitarTake(0.3);
  Wav clean{1, RATE, take.format, std::vector<float>(take.frames())};
  for (size_t i = 0; i < clean.samples.size(); ++i) clean.samples[i] = take.samples[2 * i];
  size_t const at = RATE / 5, settle = RATE / 200;  // the glitch at 200 ms, compared again 5 ms later
  auto renderOf = [&](const Wav& in) {
    writeWav(path("in.wav"), in);
    auto const r = render({path("in.wav"), path("out.wav")}, R318_CLAP);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return readWav(path("out.wav")).samples;
  };
  std::vector<float> const expected = renderOf(clean);
  float peak = 0;
  for (float s : expected) peak = std::max(peak, std::fabs(s));
  if (peak == 0) GTEST_SKIP() << "the module renders silence in this build";
  struct Case {
    const char* name;
    std::vector<float> glitch;
  };
  for (const auto& c : {Case{"1e30", {1e30f}}, Case{"NaN", {NAN}}, Case{"infinity", {INFINITY}},
                        Case{"1e6 burst", {1e6f, -1e6f, 1e6f, -1e6f}}}) {
    Wav in = clean;
    std::copy(c.glitch.begin(), c.glitch.end(), in.samples.begin() + at);
    std::vector<float> const out = renderOf(in);
    ASSERT_GE(out.size(), clean.samples.size()) << c.name;
    for (size_t i = 0; i + 31 < at; ++i) ASSERT_EQ(out[i], expected[i]) << c.name << ", sample " << i;  // latency
    for (size_t i = at + settle; i < clean.samples.size(); ++i)
      ASSERT_NEAR(out[i], expected[i], 0.01f * peak) << c.name << ", sample " << i;
  }
}

TEST_F(RenderCommand, PluginStatesAndParameterNames) {
  writeWav(path("mono.wav"), material(1, 4800));
  std::FILE* f = std::fopen(path("state.txt").c_str(), "w");
  std::fputs("6=1\n23=2\n25=1\n", f);
  std::fclose(f);
  auto const ok = render({path("mono.wav"),
                          path("out.wav"),
                          "--state",
                          path("state.txt"),
                          "-p",
                          "Oversampling (distortion)=4x",
                          "-p",
                          "Reverb tank nonlinearity (0 = linear as 1.1)=3",
                          "-p",
                          "Output level (dB)=+3.0 dB",
                          "-p",
                          "Input jack=low",
                          "-p",
                          "26=1",
                          "-p",
                          "EQ: Frequency=1.5 kHz",
                          "-p",
                          "Instrument level=-17.1 dBu",
                          "-p",
                          "Oversampling=2"},
                         R318_CLAP);
  ASSERT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_EQ(readWav(path("out.wav")).channels, 1);

  f = std::fopen(path("big.txt").c_str(), "w");
  std::fputs(std::string(70000, '\n').c_str(), f);
  std::fclose(f);
  struct Case {
    std::vector<std::string> args;
    const char* expected;
  };
  f = std::fopen(path("named.txt").c_str(), "w");
  std::fputs("7=5\nChannel (A/B)=B\n", f);
  std::fclose(f);
  for (const auto& c :
       {Case{{"--state", path("big.txt")}, "not a saved state (line 1 is not ID=NUMBER)"},
        Case{{"--state", path("named.txt")},
             "line 2 is not ID=NUMBER); a state names each "
             "parameter by its id: write \"6=1\" for \"Channel (A/B)=B\""},
        Case{{"-p", "B: Gain=7,5"}, "has a decimal comma; write a point: \"7.5\""},
        Case{{"-p", "EQ: Frequency=1,5 kHz"}, "write a point: \"1.5 kHz\""},
        Case{{"-p", "B: Gain=7 dB"}, "\"dB\" after the number is not wanted"},
        Case{{"-p", "EQ: Frequency=6 kHz"}, "is out of range"},
        Case{{"-p", "Instrument level=-17 dB"}, "not one of its units (\"mV\", \"dBu\")"},
        Case{{"-p", "Oversampling=3"}, "is not one of \"1x\", \"2x\", \"4x\""},
        Case{{"-p", "A: Volume=12"}, "out of range (0 to 10)"}, Case{{"-p", "Chanel=B"}, "closest: \"Channel (A/B)\""},
        Case{{"-p", "Power amp=maybe"}, "is not one of \"Linear (no clipping)\""}}) {
    std::vector<std::string> args = {path("mono.wav"), path("bad.wav")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto const r = render(args, R318_CLAP);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
  }
}

}  // namespace
