#pragma once
// Re-amping a WAV file through the plug-in: the output lines up with the input (the plug-in's reported latency
// is removed) and continues past the input's end until the reverb tail has died away.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/r318/WavFile.h"

namespace r318cli {

// The tail ends when the output has stayed below -80 dBFS for a quarter of a second, or after 30 s at most.
constexpr float TAIL_THRESHOLD = 1e-4f;
constexpr double TAIL_QUIET_SECONDS = 0.25;
constexpr double TAIL_MAX_SECONDS = 30.0;

constexpr int DEFAULT_BLOCK = 256;  // frames per process call

struct RenderJob {
  std::string input;
  std::string output;
  std::string modulePath;
  std::vector<std::string> params;  // NAME=VALUE
  std::string stateFile;            // empty: none
  int block = DEFAULT_BLOCK;
  SampleFormat format = SampleFormat::Float;
  std::string software;  // the output's "software" text; empty: none
  std::string ir;        // a cabinet response to play; empty: the state's, if any
};

struct RenderResult {
  int rate = 0;
  int channels = 0;
  int64_t inputFrames = 0;
  int64_t outputFrames = 0;     // input frames plus the tail
  int64_t nonFiniteInput = 0;   // NaN, infinite or garbage samples (beyond 1000 times full scale), replaced
                                // by silence on the way in
  int64_t nonFiniteOutput = 0;  // and on the way out, so that the file stays usable
  uint32_t latency = 0;         // what the plug-in reported and the render removed
  bool truncatedInput = false;  // the input file was cut short; what it held was rendered
  float outputPeak = 0;         // the largest output sample, full scale being 1
  int64_t overFullScale = 0;    // output samples beyond full scale (clipped in an integer file)
  double seconds = 0;           // wall-clock time of the whole render
  double realTimeFactor() const { return seconds > 0 ? outputFrames / double(rate) / seconds : 0; }
};

// Fraction of the input done (0..1) and the seconds of tail rendered after it; called now and then.
using ProgressFn = std::function<void(double fraction, double tailSeconds)>;

// Throws CliError for every user-facing failure (files, parameters, formats); OUT is then left untouched.
// `interrupted` is polled between blocks; when it returns true the render stops with a CliError.
RenderResult renderFile(const RenderJob& job, const ProgressFn& progress = {},
                        const std::function<bool()>& interrupted = {});

}  // namespace r318cli
