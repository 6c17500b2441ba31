#include "tools/r318/WavFile.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Maps a libsndfile subtype onto the formats this tool reads; false for everything else.
bool supportedSubtype(int subtype, SampleFormat& format) {
  switch (subtype) {
    case SF_FORMAT_PCM_16: format = SampleFormat::Pcm16; return true;
    case SF_FORMAT_PCM_24: format = SampleFormat::Pcm24; return true;
    case SF_FORMAT_PCM_32: format = SampleFormat::Pcm32; return true;
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: format = SampleFormat::Float; return true;
    default: return false;
  }
}

int subtypeOf(SampleFormat format) {
  switch (format) {
    case SampleFormat::Pcm16: return SF_FORMAT_PCM_16;
    case SampleFormat::Pcm24: return SF_FORMAT_PCM_24;
    case SampleFormat::Pcm32: return SF_FORMAT_PCM_32;
    case SampleFormat::Float: break;
  }
  return SF_FORMAT_FLOAT;
}

WavInfo checkedInfo(const std::string& path, const SF_INFO& sf) {
  int const container = sf.format & SF_FORMAT_TYPEMASK;
  WavInfo info;
  if ((container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) ||
      !supportedSubtype(sf.format & SF_FORMAT_SUBMASK, info.format))
    throw CliError(path + ": unsupported format (need WAV with 16/24/32-bit integer or float samples)");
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

std::string folderOf(const std::string& path) {
  auto const slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  auto const slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Permissions an ordinary new file would get: 0666 minus the process's umask.
mode_t newFileMode() {
  mode_t const mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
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
    case SampleFormat::Pcm16: return "16-bit";
    case SampleFormat::Pcm24: return "24-bit";
    case SampleFormat::Pcm32: return "32-bit";
    case SampleFormat::Float: break;
  }
  return "float";
}

WavReader::WavReader(const std::string& path) : path_(path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) throw CliError(path + ": " + systemError());
  if (S_ISDIR(st.st_mode)) throw CliError(path + ": is a folder, not a WAV file");
  if (access(path.c_str(), R_OK) != 0) throw CliError(path + ": " + systemError());
  SF_INFO sf{};
  file_ = sf_open(path.c_str(), SFM_READ, &sf);
  if (!file_) throw CliError(path + ": not a readable sound file (" + sf_strerror(nullptr) + ")");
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
  sf_count_t const got = sf_readf_float(file_, interleaved, frames);
  if (got < 0 || (got == 0 && sf_error(file_) != SF_ERR_NO_ERROR))
    throw CliError(path_ + ": read error (" + sf_strerror(file_) + ")");
  return got;
}

void WavReader::rewind() {
  if (sf_seek(file_, 0, SEEK_SET) != 0) throw CliError(path_ + ": cannot seek (" + sf_strerror(file_) + ")");
}

WavWriter::WavWriter(const std::string& path, int channels, int rate, SampleFormat format) : path_(path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw CliError(path + ": is a folder, not a file name");
  std::string pattern = folderOf(path) + "/." + baseNameOf(path) + ".partial-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int const fd = mkstemp(name.data());
  if (fd < 0) throw CliError("cannot write into " + folderOf(path) + ": " + systemError());
  tempPath_ = name.data();
  fchmod(fd, newFileMode());

  SF_INFO sf{};
  sf.channels = channels;
  sf.samplerate = rate;
  sf.format = SF_FORMAT_WAV | subtypeOf(format);
  file_ = sf_open_fd(fd, SFM_WRITE, &sf, SF_TRUE);
  if (!file_) {
    std::string const why = sf_strerror(nullptr);
    close(fd);
    unlink(tempPath_.c_str());
    throw CliError(path + ": cannot write (" + why + ")");
  }
  // No PEAK chunk: it carries a time stamp, and the same render must give the same bytes.
  sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

WavWriter::~WavWriter() {
  if (committed_) return;
  if (file_) sf_close(file_);
  unlink(tempPath_.c_str());
}

void WavWriter::write(const float* interleaved, int64_t frames) {
  if (frames <= 0) return;
  if (sf_writef_float(file_, interleaved, frames) != frames)
    throw CliError(path_ + ": write error (" + sf_strerror(file_) + ")");
}

void WavWriter::commit() {
  sf_write_sync(file_);
  int const closed = sf_close(file_);
  file_ = nullptr;
  if (closed != 0) throw CliError(path_ + ": write error (" + sf_error_number(closed) + ")");
  if (std::rename(tempPath_.c_str(), path_.c_str()) != 0) throw CliError(path_ + ": " + systemError());
  committed_ = true;
}

}  // namespace r318cli
