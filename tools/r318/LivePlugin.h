#pragma once
// The plug-in played live: one mono input and a stereo output, activated at the audio server's rate and
// block size and run from the server's process callback.
//
// The main thread activates, deactivates and reactivates; the audio thread starts and stops processing and
// runs the blocks, as CLAP asks. They meet in one atomic phase: the main thread asks for a stop and waits for
// the audio thread to confirm it, and the audio thread never waits for anything. It writes silence whenever
// the plug-in is not running or a block is larger than the plug-in was activated for, and it allocates
// nothing: its buffers are sized at activation.
#include <atomic>
#include <cstdint>
#include <vector>

#include "tools/r318/PluginSession.h"

namespace r318cli {

class LivePlugin {
 public:
  explicit LivePlugin(PluginSession& session) : session_(session) {}
  ~LivePlugin() { stop(); }
  LivePlugin(const LivePlugin&) = delete;
  LivePlugin& operator=(const LivePlugin&) = delete;

  // [main-thread] Configures one input and two output channels and activates at `rate` for blocks of up to
  // `maxFrames`; the audio thread starts processing at its next call. Throws CliError when refused.
  void start(double rate, uint32_t maxFrames);
  // [main-thread] Waits until the audio thread has stopped processing, then deactivates. When the audio
  // thread has stopped calling (the server went away), processing is stopped from here after a short wait.
  void stop();
  // [main-thread] Restarts at the server's current rate and block size when either differs from the ones the
  // plug-in runs at, or when the audio thread met a block larger than promised. True when it restarted.
  bool follow(double serverRate, uint32_t serverFrames);

  bool active() const { return phase_.load() != Inactive; }
  double rate() const { return rate_; }
  uint32_t maxFrames() const { return maxFrames_; }
  uint32_t latency() const { return latency_.load(); }  // any thread
  // The plug-in refused to start processing; the audio thread gave up on it.
  bool refused() const { return refused_.load(); }
  // Samples that were NaN or infinite on the way in or out, replaced by silence.
  int64_t nonFiniteSamples() const { return nonFinite_.load(); }

  // [audio-thread] One block: `in` is read, `left` and `right` are written in full. Never waits, never
  // allocates, never throws.
  void process(const float* in, float* left, float* right, uint32_t frames) noexcept;

 private:
  enum Phase { Inactive, Starting, Running, Stopping, Stopped };

  // [audio-thread]
  void startProcessing(int& phase) noexcept;
  void run(const float* in, float* left, float* right, uint32_t frames) noexcept;
  // [main-thread]
  void awaitStopped();

  PluginSession& session_;
  std::atomic<int> phase_{Inactive};
  std::atomic<bool> inCallback_{false};
  std::atomic<bool> processing_{false};  // start_processing succeeded and stop_processing is still due
  std::atomic<bool> refused_{false};
  std::atomic<uint32_t> oversized_{0};  // frames of a block larger than promised, 0 for none
  std::atomic<int64_t> nonFinite_{0};
  std::atomic<uint32_t> latency_{0};
  // Written by the main thread while the phase is Inactive, read by the audio thread after it saw Starting.
  double rate_ = 0;
  uint32_t maxFrames_ = 0;
  std::vector<float> input_;
  int64_t steadyTime_ = 0;
};

}  // namespace r318cli
