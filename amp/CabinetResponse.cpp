#include "amp/CabinetResponse.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <stdexcept>

#include <samplerate.h>
#include <sndfile.h>

#include "amp/SpeakerImpulse.h"

namespace r318 {

namespace {

// Errors reach a status line: one line.
std::string oneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

struct SoundFile {
  SNDFILE* file = nullptr;
  SF_INFO info{};
  explicit SoundFile(std::string const& path) { file = sf_open(path.c_str(), SFM_READ, &info); }
  ~SoundFile() {
    if (file) sf_close(file);
  }
  SoundFile(SoundFile const&) = delete;
  SoundFile& operator=(SoundFile const&) = delete;
};

std::string baseName(std::string const& path) {
  size_t const slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

double peakOf(ResponseAudio const& r) {
  double peak = 0.0;
  for (auto const& c : r.channel)
    for (double x : c) peak = std::max(peak, std::fabs(x));
  return peak;
}

void resize(ResponseAudio& r, size_t frames) {
  for (auto& c : r.channel)
    if (!c.empty()) c.resize(frames);
}

// Raised-cosine fade over the last `frames` samples.
void fadeOut(std::vector<double>& c, size_t frames) {
  size_t const n = std::min(frames, c.size());
  for (size_t i = 0; i < n; ++i) c[c.size() - n + i] *= 0.5 + 0.5 * std::cos(std::numbers::pi * (i + 1) / n);
}

// A response that starts at once has, band-limited, a little before its start: the resampling filter's ringing.
// Without room for it, its loss would colour the response (3 dB at 16 kHz from 48 to 96 kHz); with this many
// samples of lead at the file's rate the magnitude stays within 0.04 dB to 18 kHz. A resampled response thus
// starts this much later; one at its own rate not at all.
constexpr int RESAMPLING_LEAD = 16;

std::vector<double> resampled(std::vector<double> const& x, double ratio) {
  if (ratio == 1.0) return x;
  std::vector<float> in(RESAMPLING_LEAD + x.size(), 0.0f);
  std::copy(x.begin(), x.end(), in.begin() + RESAMPLING_LEAD);
  std::vector<float> out(static_cast<size_t>(std::ceil(in.size() * ratio)) + 16);
  SRC_DATA data{};
  data.data_in = in.data();
  data.input_frames = static_cast<long>(in.size());
  data.data_out = out.data();
  data.output_frames = static_cast<long>(out.size());
  data.src_ratio = ratio;
  // The medium sinc keeps 90 % of the band, past 18 kHz at 44.1 kHz, and rings shorter than the best one.
  if (int const failed = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1))
    throw std::runtime_error(std::string("resampling failed: ") + src_strerror(failed));
  return std::vector<double>(out.begin(), out.begin() + data.output_frames_gen);
}

void scale(std::vector<double>& c, double gain) {
  for (double& x : c) x *= gain;
}

// The amplitude gain that brings a band gain to the target's.
double matching(double target, double band) {
  double const most = std::pow(10.0, MAX_GAIN_DB / 20);
  return band * most * most > target ? std::sqrt(target / band) : most;
}

}  // namespace

bool readResponseFile(std::string const& path, ResponseAudio& out, std::string& error) {
  std::string const name = baseName(path);
  std::error_code e;
  if (std::filesystem::exists(path, e) && !std::filesystem::is_regular_file(path, e)) {
    error = name + ": not a file";  // a device or a pipe would never end
    return false;
  }
  SoundFile f(path);
  if (!f.file) {
    error = oneLine(name + ": " + sf_strerror(nullptr));
    return false;
  }
  if (f.info.channels < 1 || f.info.channels > 2) {
    error = name + ": " + std::to_string(f.info.channels) + " channels; a response has one or two";
    return false;
  }
  if (!(f.info.samplerate > 0)) {
    error = name + ": no sample rate";
    return false;
  }
  sf_count_t const frames =
      std::min<sf_count_t>(f.info.frames, static_cast<sf_count_t>(ResponseAudio::MAX_FILE_SECONDS * f.info.samplerate));
  std::vector<double> interleaved(static_cast<size_t>(std::max<sf_count_t>(frames, 0)) * f.info.channels);
  sf_count_t const got = frames > 0 ? sf_readf_double(f.file, interleaved.data(), frames) : 0;
  ResponseAudio r;
  r.rate = f.info.samplerate;
  for (int c = 0; c < f.info.channels; ++c) {
    r.channel[c].resize(static_cast<size_t>(std::max<sf_count_t>(got, 0)));
    for (sf_count_t i = 0; i < got; ++i) r.channel[c][i] = interleaved[i * f.info.channels + c];
  }
  if (!trimResponse(r)) {
    error = name + ": silent, no response in it";
    return false;
  }
  out = std::move(r);
  return true;
}

bool trimResponse(ResponseAudio& r) {
  double const peak = peakOf(r);
  if (!(peak > 0.0) || !std::isfinite(peak)) return false;
  size_t last = 0;
  for (auto const& c : r.channel)
    for (size_t i = 0; i < c.size(); ++i)
      if (std::fabs(c[i]) >= peak * ResponseAudio::TRIM_LEVEL) last = std::max(last, i);
  resize(r, last + 1);
  capResponse(r, static_cast<size_t>(std::lround(ResponseAudio::MAX_SECONDS * r.rate)));
  return true;
}

void capResponse(ResponseAudio& r, size_t frames) {
  if (r.frames() <= frames) return;
  resize(r, frames);
  for (auto& c : r.channel) fadeOut(c, static_cast<size_t>(std::lround(ResponseAudio::FADE_SECONDS * r.rate)));
}

bool hashFile(std::string const& path, unsigned long long& hash) {
  std::error_code e;
  if (!std::filesystem::is_regular_file(path, e) || std::filesystem::file_size(path, e) > MAX_HASHED_BYTES)
    return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  unsigned long long h = 14695981039346656037ull;
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) h = (h ^ static_cast<unsigned char>(chunk[i])) * 1099511628211ull;
    if (!in) break;
  }
  hash = h;
  return true;
}

PreparedResponse prepareResponse(ResponseAudio const& r, double rate) {
  ResponseAudio at;
  at.rate = rate;
  for (int c = 0; c < 2; ++c)
    if (!r.channel[c].empty()) at.channel[c] = resampled(r.channel[c], rate / r.rate);
  PreparedResponse p;
  if (!trimResponse(at)) return p;
  double const target = guitarBandGain(speakerImpulse(rate), rate);
  if (!at.stereo()) {
    scale(at.channel[0], matching(target, guitarBandGain(at.channel[0], rate)));
    p.left = p.right = p.mid = at.channel[0];
    return p;
  }
  // One gain for both sides keeps the cabinet's balance; the mid, a response of its own, is matched alone.
  double const sides = 0.5 * (guitarBandGain(at.channel[0], rate) + guitarBandGain(at.channel[1], rate));
  p.left = at.channel[0];
  p.right = at.channel[1];
  scale(p.left, matching(target, sides));
  scale(p.right, matching(target, sides));
  p.mid.resize(at.frames());
  for (size_t i = 0; i < p.mid.size(); ++i) p.mid[i] = 0.5 * (at.channel[0][i] + at.channel[1][i]);
  scale(p.mid, matching(target, guitarBandGain(p.mid, rate)));
  return p;
}

}  // namespace r318
