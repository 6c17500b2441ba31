#include "tools/r318/WavFile.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace r318cli {
namespace {

constexpr int MIN_RATE = 8000;
constexpr int MAX_RATE = 384000;

std::string systemError() { return std::strerror(errno); }

// The output format nearest to a file's samples: the integer width, or float for everything else (float,
// double, compressed).
SampleFormat nearestFormat(int subtype) {
  switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
      return SampleFormat::Pcm16;
    case SF_FORMAT_PCM_24:
      return SampleFormat::Pcm24;
    case SF_FORMAT_PCM_32:
      return SampleFormat::Pcm32;
    default:
      return SampleFormat::Float;
  }
}

// The kinds of file libsndfile reads here, by their usual file name endings: "aiff, au, caf, flac, ...".
std::string readableKinds() {
  int count = 0;
  sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
  std::vector<std::string> kinds;
  for (int i = 0; i < count; ++i) {
    SF_FORMAT_INFO format{};
    format.format = i;
    if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &format, sizeof format) != 0 || !format.extension) continue;
    std::string const kind = format.extension;
    if (kind != "raw" && std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
  }
  std::sort(kinds.begin(), kinds.end());
  std::string text;
  for (const std::string& k : kinds) text += (text.empty() ? "" : ", ") + k;
  return text;
}

// libsndfile notes in its log when a WAV-like file's data chunk claims more than the file holds.
bool dataChunkCut(SNDFILE* file) {
  char log[8192] = {};
  sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
  const char* const data = std::strstr(log, "\ndata : ");
  if (!data) return false;
  const char* const lineEnd = std::strchr(data + 1, '\n');
  std::string const line(data + 1, lineEnd ? lineEnd : data + std::strlen(data));
  return line.find("should be") != std::string::npos;
}

int subtypeOf(SampleFormat format) {
  switch (format) {
    case SampleFormat::Pcm16:
      return SF_FORMAT_PCM_16;
    case SampleFormat::Pcm24:
      return SF_FORMAT_PCM_24;
    case SampleFormat::Pcm32:
      return SF_FORMAT_PCM_32;
    case SampleFormat::Float:
      break;
  }
  return SF_FORMAT_FLOAT;
}

WavInfo checkedInfo(const std::string& path, const SF_INFO& sf) {
  WavInfo info;
  info.format = nearestFormat(sf.format & SF_FORMAT_SUBMASK);
  if (sf.channels < 1 || sf.channels > 2)
    throw CliError(path + ": unsupported channel count " + std::to_string(sf.channels) + " (need mono or stereo)");
  if (sf.samplerate < MIN_RATE || sf.samplerate > MAX_RATE)
    throw CliError(path + ": unsupported sample rate " + std::to_string(sf.samplerate) + " Hz (need " +
                   std::to_string(MIN_RATE) + " to " + std::to_string(MAX_RATE) + " Hz)");
  info.channels = sf.channels;
  info.rate = sf.samplerate;
  info.frames = sf.frames;
  return info;
}

}  // namespace

SampleFormat parseSampleFormat(const std::string& text) {
  if (text == "float") return SampleFormat::Float;
  if (text == "16") return SampleFormat::Pcm16;
  if (text == "24") return SampleFormat::Pcm24;
  if (text == "32") return SampleFormat::Pcm32;
  throw CliError("unknown output format \"" + text + "\" (choose float, 16, 24 or 32)");
}

const char* sampleFormatName(SampleFormat format) {
  switch (format) {
    case SampleFormat::Pcm16:
      return "16-bit";
    case SampleFormat::Pcm24:
      return "24-bit";
    case SampleFormat::Pcm32:
      return "32-bit";
    case SampleFormat::Float:
      break;
  }
  return "float";
}

WavReader::WavReader(const std::string& path) : path_(path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) throw CliError(path + ": " + systemError());
  if (S_ISDIR(st.st_mode)) throw CliError(path + ": is a folder, not a sound file");
  if (access(path.c_str(), R_OK) != 0) throw CliError(path + ": " + systemError());
  SF_INFO sf{};
  file_ = sf_open(path.c_str(), SFM_READ, &sf);
  if (!file_)
    throw CliError(path + ": not a readable sound file (" + sf_strerror(nullptr) + "); r318 reads " + readableKinds());
  truncated_ = dataChunkCut(file_);
  try {
    info_ = checkedInfo(path, sf);
  } catch (...) {
    sf_close(file_);
    throw;
  }
}

WavReader::~WavReader() {
  if (file_) sf_close(file_);
}

int64_t WavReader::read(float* interleaved, int64_t frames) {
  if (ended_) return 0;
  sf_count_t const got = sf_readf_float(file_, interleaved, frames);
  if (got < 0) throw CliError(path_ + ": read error (" + sf_strerror(file_) + ")");
  if (got < frames && sf_error(file_) != SF_ERR_NO_ERROR) {
    // A file cut short (a recording that never finished): what was there plays, the caller warns.
    if (got == 0 && read_ == 0) throw CliError(path_ + ": read error (" + sf_strerror(file_) + ")");
    truncated_ = true;
    ended_ = true;
  }
  read_ += got;
  if (got == 0 && read_ < info_.frames) truncated_ = true;
  return got;
}

void WavReader::rewind() {
  if (sf_seek(file_, 0, SEEK_SET) != 0) throw CliError(path_ + ": cannot seek (" + sf_strerror(file_) + ")");
  read_ = 0;
  ended_ = false;
}

std::string WavReader::software() const {
  const char* const text = sf_get_string(file_, SF_STR_SOFTWARE);
  return text ? text : "";
}

WavWriter::WavWriter(const std::string& path, int channels, int rate, SampleFormat format,
                     const std::vector<std::string>& inputs)
    : out_(path, inputs) {
  SF_INFO sf{};
  sf.channels = channels;
  sf.samplerate = rate;
  sf.format = SF_FORMAT_WAV | subtypeOf(format);
  // libsndfile leaves the descriptor open: OutputFile flushes, closes and renames it.
  file_ = sf_open_fd(out_.fd(), SFM_WRITE, &sf, SF_FALSE);
  if (!file_) throw CliError(path + ": cannot write (" + sf_strerror(nullptr) + ")");
  // No PEAK chunk: it carries a time stamp, and the same render must give the same bytes.
  sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

WavWriter::~WavWriter() {
  if (file_) sf_close(file_);
}

void WavWriter::setSoftware(const std::string& name) {
  if (sf_set_string(file_, SF_STR_SOFTWARE, name.c_str()) != 0)
    throw CliError(out_.path() + ": cannot write (" + sf_strerror(file_) + ")");
}

void WavWriter::write(const float* interleaved, int64_t frames) {
  if (frames <= 0) return;
  if (sf_writef_float(file_, interleaved, frames) != frames)
    throw CliError(out_.path() + ": write error (" + sf_strerror(file_) + ")");
}

void WavWriter::commit() {
  int const closed = sf_close(file_);
  file_ = nullptr;
  if (closed != 0) throw CliError(out_.path() + ": write error (" + sf_error_number(closed) + ")");
  out_.commit();
}

}  // namespace r318cli
