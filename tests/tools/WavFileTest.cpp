// WAV reading and writing: formats, clipping, refusal of unsupported files, and the temporary-file discipline.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/r318/WavFile.h"

namespace fs = std::filesystem;

namespace r318cli {
namespace {

class WavFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("r318-wav-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  size_t filesInFolder() const { return std::distance(fs::directory_iterator(dir_), fs::directory_iterator()); }

  // Writes a file with libsndfile directly, in formats this tool never writes itself.
  void writeRaw(const std::string& file, int format, int channels, int rate = 48000) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<float> zeros(64 * channels, 0.0f);
    sf_writef_float(f, zeros.data(), 64);
    sf_close(f);
  }

  std::string errorOpening(const std::string& file) {
    try {
      WavReader r(file);
    } catch (const CliError& e) {
      return e.what();
    }
    return "(no error)";
  }

  fs::path dir_;
};

TEST_F(WavFileTest, RoundTripsEveryFormatMonoAndStereo) {
  struct Case {
    SampleFormat format;
    float tolerance;
  };
  for (auto c : {Case{SampleFormat::Pcm16, 2.0f / 32768}, Case{SampleFormat::Pcm24, 2.0f / 8388608},
                 Case{SampleFormat::Pcm32, 1e-7f}, Case{SampleFormat::Float, 0.0f}}) {
    for (int channels : {1, 2}) {
      std::vector<float> signal(1000 * channels);
      for (size_t i = 0; i < signal.size(); ++i) signal[i] = 0.9f * std::sin(0.01f * i + 0.5f * (i % channels));
      std::string const file = path("round.wav");
      {
        WavWriter w(file, channels, 44100, c.format);
        w.write(signal.data(), 600);
        w.write(signal.data() + 600 * channels, 400);
        w.commit();
      }
      WavReader r(file);
      EXPECT_EQ(r.info().channels, channels);
      EXPECT_EQ(r.info().rate, 44100);
      EXPECT_EQ(r.info().frames, 1000);
      EXPECT_EQ(r.info().format, c.format);
      std::vector<float> back(signal.size());
      ASSERT_EQ(r.read(back.data(), 2000), 1000);
      for (size_t i = 0; i < signal.size(); ++i)
        ASSERT_NEAR(back[i], signal[i], c.tolerance) << sampleFormatName(c.format) << " sample " << i;
      EXPECT_EQ(r.read(back.data(), 10), 0);
      r.rewind();
      EXPECT_EQ(r.read(back.data(), 5), 5);
    }
  }
}

TEST_F(WavFileTest, IntegerOutputClipsInsteadOfWrappingAround) {
  std::string const file = path("loud.wav");
  {
    WavWriter w(file, 1, 48000, SampleFormat::Pcm16);
    float const loud[] = {1.5f, -1.5f, 7.0f};
    w.write(loud, 3);
    w.commit();
  }
  WavReader r(file);
  float back[3];
  ASSERT_EQ(r.read(back, 3), 3);
  EXPECT_GT(back[0], 0.99f);
  EXPECT_LT(back[1], -0.99f);
  EXPECT_GT(back[2], 0.99f);
}

TEST_F(WavFileTest, PartialOutputNeverStandsUnderTheFinalName) {
  std::string const file = path("out.wav");
  std::ofstream(file) << "previous take";
  {
    WavWriter w(file, 2, 48000, SampleFormat::Float);
    float frame[2] = {0.1f, 0.2f};
    w.write(frame, 1);
    EXPECT_EQ(fs::path(w.temporaryPath()).parent_path(), dir_);
    EXPECT_TRUE(fs::exists(w.temporaryPath()));
    EXPECT_EQ(fs::file_size(file), 13u);  // untouched while writing
  }                                       // destroyed without commit: a failed render
  EXPECT_EQ(filesInFolder(), 1u);
  EXPECT_EQ(fs::file_size(file), 13u);

  {
    WavWriter w(file, 1, 48000, SampleFormat::Float);
    float one = 0.25f;
    w.write(&one, 1);
    w.commit();
  }
  EXPECT_EQ(filesInFolder(), 1u);
  EXPECT_EQ(WavReader(file).info().frames, 1);
  auto const perms = fs::status(file).permissions();
  EXPECT_NE(perms & fs::perms::owner_read, fs::perms::none);
  EXPECT_NE(perms & fs::perms::others_read, fs::perms::none) << "mkstemp's private mode was not widened";
}

TEST_F(WavFileTest, OutputIsReproducibleByteForByte) {
  std::string const file = path("same.wav");
  {
    WavWriter w(file, 1, 48000, SampleFormat::Float);
    float s[] = {0.5f, -0.5f};
    w.write(s, 2);
    w.commit();
  }
  std::ifstream in(file, std::ios::binary);
  std::string const bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find("PEAK"), std::string::npos) << "a PEAK chunk carries a time stamp";
}

TEST_F(WavFileTest, WritingIntoAMissingFolderOrOverAFolderFails) {
  EXPECT_THROW(WavWriter(path("no/such/folder/out.wav"), 1, 48000, SampleFormat::Float), CliError);
  EXPECT_THROW(WavWriter(dir_.string(), 1, 48000, SampleFormat::Float), CliError);
}

TEST_F(WavFileTest, RefusesWhatItCannotReadWithOneLine) {
  writeRaw(path("three.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3);
  writeRaw(path("slow.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 4000);
  std::ofstream(path("text.wav")) << "not audio at all";
  struct Case {
    const char* name;
    const char* expected;
  };
  for (auto c : {Case{"missing.wav", "No such file"}, Case{"three.wav", "unsupported channel count 3"},
                 Case{"slow.wav", "unsupported sample rate 4000 Hz"}, Case{"text.wav", "not a readable sound file"},
                 Case{"text.wav", "r318 reads aiff, "}, Case{"text.wav", "flac"}, Case{"text.wav", "wav"}}) {
    std::string const message = errorOpening(path(c.name));
    EXPECT_NE(message.find(c.expected), std::string::npos) << c.name << ": " << message;
    EXPECT_EQ(message.find('\n'), std::string::npos);
  }
  EXPECT_NE(errorOpening(dir_.string()).find("is a folder"), std::string::npos);
}

// Whatever libsndfile reads, mono or stereo, in the containers and sample kinds players record in.
TEST_F(WavFileTest, ReadsEveryKindLibsndfileReads) {
  struct Case {
    const char* name;
    int format;
  };
  for (auto c : {Case{"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8}, Case{"ex.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24},
                 Case{"a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16}, Case{"a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
                 Case{"a.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT}, Case{"a.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_32},
                 Case{"a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS}}) {
    writeRaw(path(c.name), c.format, 2);
    ASSERT_EQ(errorOpening(path(c.name)), "(no error)") << c.name;
    WavReader r(path(c.name));
    std::vector<float> frames(2 * 100);
    EXPECT_EQ(r.read(frames.data(), 100), 64) << c.name;
    EXPECT_FALSE(r.truncated()) << c.name;
  }
}

// A recording cut short (the recorder crashed, the copy stopped): what is there is read, and the reader says so.
TEST_F(WavFileTest, ACutFileReadsWhatIsThereAndSaysSo) {
  std::vector<float> ramp(48000);  // several of FLAC's blocks, so that whole ones survive the cut
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = std::sin(0.37f * i) * 0.5f;
  for (int format : {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_FLAC | SF_FORMAT_PCM_16}) {
    std::string const whole = path("whole"), cut = path("cut");
    SF_INFO info{0, 48000, 1, format, 0, 0};
    SNDFILE* f = sf_open(whole.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    sf_writef_float(f, ramp.data(), static_cast<sf_count_t>(ramp.size()));
    sf_close(f);
    fs::copy_file(whole, cut, fs::copy_options::overwrite_existing);
    fs::resize_file(cut, fs::file_size(whole) / 2);
    WavReader r(cut);
    std::vector<float> got(ramp.size() + 256);
    int64_t total = 0;
    for (int64_t n; (n = r.read(got.data() + total, 256)) > 0;) total += n;
    EXPECT_TRUE(r.truncated()) << std::hex << format;
    EXPECT_GT(total, 8000) << std::hex << format;
    EXPECT_LT(total, 48000) << std::hex << format;
    EXPECT_NEAR(got[100], ramp[100], 1e-3) << std::hex << format;
  }
}

TEST(SampleFormat, ParsesTheFourOutputFormats) {
  EXPECT_EQ(parseSampleFormat("float"), SampleFormat::Float);
  EXPECT_EQ(parseSampleFormat("16"), SampleFormat::Pcm16);
  EXPECT_EQ(parseSampleFormat("24"), SampleFormat::Pcm24);
  EXPECT_EQ(parseSampleFormat("32"), SampleFormat::Pcm32);
  EXPECT_THROW(parseSampleFormat("8"), CliError);
  EXPECT_THROW(parseSampleFormat("double"), CliError);
}

}  // namespace
}  // namespace r318cli
