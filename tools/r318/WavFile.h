#pragma once
// WAV reading and writing through libsndfile, as interleaved 32-bit floats.
// Reading accepts mono or stereo WAV with 16/24/32-bit integer or float samples; anything else is refused with
// a one-line CliError. Writing goes to a temporary file in the destination's folder that is renamed over the
// final name only by commit(), so an interrupted or failed write never leaves a partial file under that name.
#include <sndfile.h>

#include <cstdint>
#include <string>

#include "tools/r318/CliError.h"

namespace r318cli {

enum class SampleFormat { Pcm16, Pcm24, Pcm32, Float };

// "float", "16", "24" or "32"; throws CliError for anything else.
SampleFormat parseSampleFormat(const std::string& text);
const char* sampleFormatName(SampleFormat format);

struct WavInfo {
  int channels = 0;
  int rate = 0;
  int64_t frames = 0;
  SampleFormat format = SampleFormat::Float;
};

class WavReader {
 public:
  explicit WavReader(const std::string& path);  // throws CliError when missing, unreadable or unsupported
  ~WavReader();
  WavReader(const WavReader&) = delete;
  WavReader& operator=(const WavReader&) = delete;

  const WavInfo& info() const { return info_; }
  // Reads up to `frames` frames into `interleaved`; returns the number read, 0 at the end.
  int64_t read(float* interleaved, int64_t frames);
  void rewind();

 private:
  std::string path_;
  SNDFILE* file_ = nullptr;
  WavInfo info_;
};

class WavWriter {
 public:
  // Creates the temporary file next to `path`; throws CliError when that is impossible.
  WavWriter(const std::string& path, int channels, int rate, SampleFormat format);
  ~WavWriter();  // removes the temporary file unless commit() succeeded
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Integer formats clip at full scale instead of wrapping around.
  void write(const float* interleaved, int64_t frames);
  // Closes the file and renames it to the final name.
  void commit();
  const std::string& temporaryPath() const { return tempPath_; }

 private:
  std::string path_;
  std::string tempPath_;
  SNDFILE* file_ = nullptr;
  bool committed_ = false;
};

}  // namespace r318cli
