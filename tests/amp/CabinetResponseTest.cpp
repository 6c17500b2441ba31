// Responses from files to the convolver: the formats read, the level matched to the built-in loudspeaker, the
// host rates, the trimming and the errors. The responses are made here and written with libsndfile.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "amp/CabinetResponse.h"
#include "amp/IirSection.h"
#include "amp/Speaker.h"
#include "amp/SpeakerImpulse.h"

namespace {

namespace fs = std::filesystem;
using r318::ResponseAudio;

// A cabinet-like response at 48 kHz: an impulse through a resonant low-pass (3 kHz) and a 500 Hz peak, a
// smooth spectrum without notches.
std::vector<double> cabinetLike(double gain = 0.8) {
  r318::IirSection low = r318::resonantLowPass({3000, 1.5}, 48000);
  r318::IirSection peak = r318::peaking({500, 2, 6}, 48000);
  std::vector<double> h(4800);
  for (size_t i = 0; i < h.size(); ++i) h[i] = peak(low(i == 0 ? 1.0 : 0.0));
  double top = 0;
  for (double x : h) top = std::max(top, std::fabs(x));
  for (double& x : h) x *= gain / top;
  return h;
}

class CabinetResponse : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("r318-cabinet-" + std::to_string(getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  std::string write(std::string const& name, int format, std::vector<std::vector<double>> const& channels,
                    int rate = 48000) {
    std::string const path = (dir / name).string();
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = static_cast<int>(channels.size());
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<double> interleaved;
    for (size_t i = 0; i < channels[0].size(); ++i)
      for (auto const& c : channels) interleaved.push_back(c[i]);
    sf_writef_double(f, interleaved.data(), static_cast<sf_count_t>(channels[0].size()));
    sf_close(f);
    return path;
  }

  ResponseAudio read(std::string const& path) {
    ResponseAudio r;
    std::string error;
    EXPECT_TRUE(r318::readResponseFile(path, r, error)) << error;
    return r;
  }
};

TEST_F(CabinetResponse, ReadsEveryFormatIntegerAndFloatMonoAndStereo) {
  struct Case {
    const char* name;
    int format;
    int channels;
    double tolerance;
  };
  Case const cases[] = {
      {"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 3.0 / 32768},
      {"b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 3.0 / 8388608},
      {"c.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1, 1e-9},
      {"d.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 1e-7},
      {"e.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 3.0 / 32768},
      {"f.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, 3.0 / 8388608},
  };
  std::vector<double> const h = cabinetLike();
  std::vector<double> reversed(h.rbegin(), h.rend());  // a second channel unlike the first
  for (Case const& c : cases) {
    std::vector<std::vector<double>> channels = {h};
    if (c.channels == 2) channels.push_back(reversed);
    ResponseAudio const r = read(write(c.name, c.format, channels));
    EXPECT_EQ(r.rate, 48000) << c.name;
    EXPECT_EQ(r.stereo(), c.channels == 2) << c.name;
    for (size_t i = 0; i < std::min<size_t>(r.frames(), 1000); ++i) {
      ASSERT_NEAR(r.channel[0][i], h[i], c.tolerance) << c.name << " sample " << i;
      if (c.channels == 2) {
        ASSERT_NEAR(r.channel[1][i], reversed[i], c.tolerance) << c.name << " sample " << i;
      }
    }
  }
}

// The model taken as a response is the model: the level match is exact for it.
TEST_F(CabinetResponse, TheModelAsAResponseKeepsItsOwnLevel) {
  std::vector<double> const model = r318::speakerImpulse(48000);
  ResponseAudio r;
  r.rate = 48000;
  r.channel[0] = model;
  ASSERT_TRUE(r318::trimResponse(r));
  r318::PreparedResponse const p = r318::prepareResponse(r, 48000);
  ASSERT_FALSE(p.mid.empty());
  for (size_t i = 0; i < p.mid.size(); ++i) ASSERT_NEAR(p.mid[i], model[i], 1e-3 * std::fabs(model[0]) + 1e-9);
  EXPECT_NEAR(10 * std::log10(r318::guitarBandGain(p.mid, 48000) / r318::guitarBandGain(model, 48000)), 0.0, 0.01);
}

double magnitudeDb(std::vector<double> const& h, double f, double rate) {
  std::complex<double> sum = 0.0;
  for (size_t n = 0; n < h.size(); ++n) sum += h[n] * std::polar(1.0, -2 * std::numbers::pi * f * n / rate);
  return 20 * std::log10(std::abs(sum));
}

TEST_F(CabinetResponse, SoundsTheSameAtEveryHostRate) {
  ResponseAudio const r = read(write("cab.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, {cabinetLike()}));
  std::vector<double> const at48 = r318::prepareResponse(r, 48000).mid;
  for (double rate : {44100.0, 96000.0}) {
    std::vector<double> const h = r318::prepareResponse(r, rate).mid;
    for (double f = 20; f <= 18000; f *= std::pow(2.0, 1.0 / 3))
      EXPECT_NEAR(magnitudeDb(h, f, rate), magnitudeDb(at48, f, 48000), 0.1) << f << " Hz at " << rate;
  }
}

TEST_F(CabinetResponse, AGainOrTrailingSilenceInTheFileChangesNothing) {
  std::vector<double> const h = cabinetLike(0.8);
  std::vector<double> quieter = cabinetLike(0.1);
  quieter.resize(quieter.size() + 48000, 0.0);
  auto const a = r318::prepareResponse(read(write("a.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, {h})), 48000).mid;
  auto const b = r318::prepareResponse(read(write("b.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, {quieter})), 48000).mid;
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-6 * std::fabs(a[0]));
}

TEST_F(CabinetResponse, ALongResponseIsCutWithAFadeAndAStereoOneKeepsBothSides) {
  std::vector<double> left(3 * 48000), right(3 * 48000);
  for (size_t i = 0; i < left.size(); ++i) {
    left[i] = std::exp(-1.0 * i / 48000) * std::sin(0.05 * i);
    right[i] = 0.5 * left[i];
  }
  r318::PreparedResponse const p =
      r318::prepareResponse(read(write("long.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, {left, right})), 48000);
  ASSERT_LE(p.left.size(), 2u * 48000);
  EXPECT_GT(p.left.size(), 2u * 48000 - 480);  // the fade's last samples lie below the trim
  double peak = 0;
  for (double x : p.left) peak = std::max(peak, std::fabs(x));
  EXPECT_LE(std::fabs(p.left.back()), 1e-3 * peak);  // cut, it would be 0.1 of it
  // One gain for both sides: the balance stays.
  for (size_t i = 0; i < 1000; ++i) ASSERT_NEAR(p.right[i], 0.5 * p.left[i], 1e-9);
  EXPECT_NEAR(r318::guitarBandGain(p.mid, 48000), r318::guitarBandGain(r318::speakerImpulse(48000), 48000),
              1e-6 * r318::guitarBandGain(p.mid, 48000));
}

TEST_F(CabinetResponse, ErrorsSayWhyInOneLine) {
  std::ofstream(dir / "text.wav") << "not audio\n";
  std::vector<double> const h = cabinetLike();
  std::string const paths[] = {
      (dir / "missing.wav").string(),
      (dir / "text.wav").string(),
      write("three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, {h, h, h}),
      write("silent.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, {std::vector<double>(100, 0.0)}),
  };
  for (std::string const& path : paths) {
    ResponseAudio r;
    std::string error;
    EXPECT_FALSE(r318::readResponseFile(path, r, error)) << path;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(error.rfind(fs::path(path).filename().string(), 0), 0u) << error;
  }
}

}  // namespace
