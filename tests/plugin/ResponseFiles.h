#pragma once
// Small cabinet responses written as sound files into a private folder, for the tests that load them.
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace r318test {

class ResponseFiles {
 public:
  ResponseFiles() { std::filesystem::create_directories(dir); }
  ~ResponseFiles() { std::filesystem::remove_all(dir); }
  ResponseFiles(const ResponseFiles&) = delete;
  ResponseFiles& operator=(const ResponseFiles&) = delete;

  // A decaying resonance of `frames` samples at `rate`, a 32-bit float WAV; `seed` varies its colour.
  std::string write(const std::string& name, int frames, int seed = 1, int rate = 48000) const {
    std::vector<float> h(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
      h[i] = static_cast<float>(std::exp(-6.0 * i / frames) * std::cos(2 * M_PI * (300.0 + 200 * seed) * i / rate) *
                                (i == 0 ? 1.0 : 0.3));
    const std::string path = (dir / name).string();
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (f) {
      sf_writef_float(f, h.data(), frames);
      sf_close(f);
    }
    return path;
  }

  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("r318-responses-" + std::to_string(getpid()));
};

}  // namespace r318test
