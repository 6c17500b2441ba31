#pragma once
// A loudspeaker cabinet's impulse response, from its file to the convolver: read (every format libsndfile
// reads, integer or float, mono or stereo), trimmed of its trailing silence, capped in length, resampled to the
// host's rate and brought to the built-in loudspeaker model's level over the guitar band, so that switching
// between the model and responses, or between responses, keeps the loudness. Host-free and for any thread but
// the audio thread: everything here allocates.
#include <algorithm>
#include <string>
#include <vector>

namespace r318 {

// A response at its file's rate: one channel, or two for a stereo cabinet.
struct ResponseAudio {
  static constexpr double MAX_SECONDS = 2.0;      // longer responses are cut, with a fade
  static constexpr double FADE_SECONDS = 0.01;    // the fade at a cut
  static constexpr double TRIM_LEVEL = 1e-4;      // -80 dB of the peak: what follows the last louder sample goes
  static constexpr double MAX_FILE_SECONDS = 60;  // read at most this much of a file

  double rate = 0.0;
  std::vector<double> channel[2];  // channel[1] empty for a mono response
  bool stereo() const noexcept { return !channel[1].empty(); }
  size_t frames() const noexcept { return channel[0].size(); }
};

// Reads the file and trims it (trimResponse). False, with one line saying why, when it cannot be read, has
// other than one or two channels, or is silent.
bool readResponseFile(std::string const& path, ResponseAudio& out, std::string& error);

// Cuts the response to `frames`, fading out over FADE_SECONDS before the cut; shorter ones stay as they are.
void capResponse(ResponseAudio& r, size_t frames);

// A 64-bit FNV-1a hash of a regular file's bytes (up to MAX_HASHED_BYTES); false when it cannot be read.
inline constexpr long long MAX_HASHED_BYTES = 256ll << 20;
bool hashFile(std::string const& path, unsigned long long& hash);

// Cuts the samples after the last one within TRIM_LEVEL of the peak (of either channel), then anything beyond
// MAX_SECONDS, fading out over FADE_SECONDS before such a cut. False when the response is silent or empty.
bool trimResponse(ResponseAudio& r);

// The response as the convolvers of a host at `rate` play it: `left` and `right` for a stereo bus (the same for
// a mono response), `mid` for a mono bus; each at the model's guitar-band gain.
struct PreparedResponse {
  std::vector<double> left, right, mid;
  size_t length() const noexcept { return std::max(left.size(), std::max(right.size(), mid.size())); }
};

// Resamples to `rate` (a high-quality sinc resampler), trims and caps again there and matches the level (a
// response with next to nothing in the guitar band is raised by MAX_GAIN_DB at the most). Empty when nothing
// is left.
inline constexpr double MAX_GAIN_DB = 60.0;
PreparedResponse prepareResponse(ResponseAudio const& r, double rate);

}  // namespace r318
