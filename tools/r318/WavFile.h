#pragma once
// Sound files read and WAV files written through libsndfile, as interleaved 32-bit floats.
// Reading accepts every mono or stereo file libsndfile reads (WAV, W64, RF64, AIFF, FLAC, Ogg, ...); anything
// else is refused with a one-line CliError that names the kinds it reads. Writing goes through OutputFile: a temporary
// file renamed over the final name only by commit(), so an interrupted or failed write never leaves a partial file
// under that name.
#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/r318/CliError.h"
#include "tools/r318/OutputFile.h"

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
  // Reads up to `frames` frames into `interleaved`; returns the number read, 0 at the end. A file cut short
  // ends where its readable part ends.
  int64_t read(float* interleaved, int64_t frames);
  void rewind();
  // True once the file turned out shorter than its header says: a recording that was never finished.
  bool truncated() const { return truncated_; }
  // The file's "software" text (a WAV file's ISFT entry), empty when it has none.
  std::string software() const;

 private:
  std::string path_;
  SNDFILE* file_ = nullptr;
  WavInfo info_;
  int64_t read_ = 0;  // frames read since the start
  bool ended_ = false;
  bool truncated_ = false;
};

class WavWriter {
 public:
  // Creates the temporary file next to `path`; throws CliError when that is impossible or `path` may not be
  // replaced (see OutputFile.h), `inputs` being the files the output is made from.
  WavWriter(const std::string& path, int channels, int rate, SampleFormat format,
            const std::vector<std::string>& inputs = {});
  ~WavWriter();  // removes the temporary file unless commit() succeeded
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Names the program that wrote the file in its "software" text; before the first write.
  void setSoftware(const std::string& name);
  // Integer formats clip at full scale instead of wrapping around.
  void write(const float* interleaved, int64_t frames);
  // Closes the file and renames it to the final name.
  void commit();
  const std::string& temporaryPath() const { return out_.temporaryPath(); }

 private:
  OutputFile out_;
  SNDFILE* file_ = nullptr;
};

}  // namespace r318cli
