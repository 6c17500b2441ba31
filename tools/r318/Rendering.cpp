#include "tools/r318/Rendering.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "amp/InputReference.h"
#include "tools/r318/PluginSession.h"

namespace r318cli {
namespace {

constexpr int64_t CHUNK_FRAMES = 65536;  // file reads and writes go in pieces of this size

// The reference the plug-in's automatic input reference would hold after hearing the whole file: its loudest
// playing, with spikes judged exactly as the plug-in judges them. The reader is rewound afterwards.
double filePeak(WavReader& reader) {
  int const channels = reader.info().channels;
  std::vector<float> chunk(static_cast<size_t>(CHUNK_FRAMES * channels));
  r318::InputReference reference;
  reference.prepare(reader.info().rate);
  for (int64_t got; (got = reader.read(chunk.data(), CHUNK_FRAMES)) > 0;)
    for (int64_t f = 0; f < got; ++f) {
      float const* frame = chunk.data() + f * channels;
      double level = 0;
      for (int c = 0; c < channels; ++c)
        if (!r318::InputReference::isGarbage(frame[c])) level = std::fmax(level, std::fabs(frame[c]));
      reference.listen(level);
    }
  reader.rewind();
  return reference.settled();
}

// Feeds the plug-in's input blocks from the file, then silence once the file has ended.
class InputFeed {
 public:
  explicit InputFeed(WavReader& reader)
      : reader_(reader), channels_(reader.info().channels), chunk_(static_cast<size_t>(CHUNK_FRAMES * channels_)) {}

  void fill(PluginSession& session, int64_t& nonFinite) {
    for (uint32_t f = 0; f < session.blockFrames(); ++f) {
      if (pos_ == frames_ && !ended_) refill();
      for (int c = 0; c < channels_; ++c) {
        float x = pos_ < frames_ ? chunk_[static_cast<size_t>(pos_ * channels_ + c)] : 0.0f;
        if (r318::InputReference::isGarbage(x)) {  // as the plug-in itself would play it
          x = 0.0f;
          ++nonFinite;
        }
        session.input(c)[f] = x;
      }
      if (pos_ < frames_) ++pos_;
    }
  }

 private:
  void refill() {
    frames_ = reader_.read(chunk_.data(), CHUNK_FRAMES);
    pos_ = 0;
    ended_ = frames_ == 0;
  }

  WavReader& reader_;
  int channels_;
  std::vector<float> chunk_;
  int64_t frames_ = 0, pos_ = 0;
  bool ended_ = false;
};

// Collects the aligned output (the plug-in's output minus its latency) and decides where the tail ends.
class OutputSink {
 public:
  OutputSink(WavWriter& writer, int channels, int rate, int64_t inputFrames, uint32_t latency)
      : writer_(writer),
        channels_(channels),
        inputFrames_(inputFrames),
        latency_(latency),
        quietNeeded_(std::llround(TAIL_QUIET_SECONDS * rate)),
        lastFrame_(inputFrames + std::llround(TAIL_MAX_SECONDS * rate)) {
    pending_.reserve(static_cast<size_t>(CHUNK_FRAMES * channels));
  }

  // Takes one block of plug-in output; returns true when the output is complete.
  bool take(PluginSession& session, int64_t& nonFinite) {
    for (uint32_t f = 0; f < session.blockFrames(); ++f, ++produced_) {
      if (produced_ < latency_) continue;  // the plug-in's delay: nothing of the input has come out yet
      float loudest = 0;
      for (int c = 0; c < channels_; ++c) {
        float y = session.output(c)[f];
        if (!std::isfinite(y)) {
          y = 0.0f;
          ++nonFinite;
        }
        pending_.push_back(y);
        loudest = std::max(loudest, std::fabs(y));
        if (std::fabs(y) > 1.0f) ++overFullScale_;
      }
      ++emitted_;
      peak_ = std::max(peak_, loudest);
      quietRun_ = loudest < TAIL_THRESHOLD ? quietRun_ + 1 : 0;
      if (emitted_ >= inputFrames_ && (quietRun_ >= quietNeeded_ || emitted_ >= lastFrame_)) {
        flush();
        return true;
      }
    }
    if (pending_.size() >= static_cast<size_t>(CHUNK_FRAMES * channels_)) flush();
    return false;
  }
  int64_t emitted() const { return emitted_; }
  float peak() const { return peak_; }
  int64_t overFullScale() const { return overFullScale_; }

 private:
  void flush() {
    writer_.write(pending_.data(), static_cast<int64_t>(pending_.size()) / channels_);
    pending_.clear();
  }

  WavWriter& writer_;
  int channels_;
  int64_t inputFrames_;
  int64_t latency_;
  int64_t quietNeeded_;
  int64_t lastFrame_;
  std::vector<float> pending_;
  int64_t produced_ = 0, emitted_ = 0, quietRun_ = 0;
  float peak_ = 0;
  int64_t overFullScale_ = 0;
};

}  // namespace

RenderResult renderFile(const RenderJob& job, const ProgressFn& progress, const std::function<bool()>& interrupted) {
  auto const start = std::chrono::steady_clock::now();
  WavReader reader(job.input);
  WavInfo const info = reader.info();
  PluginSession session(job.modulePath);
  std::vector<ParamSetting> const settings = session.resolve(job.params);
  WavWriter writer(job.output, info.channels, info.rate, job.format, {job.input, job.stateFile});
  if (!job.software.empty()) writer.setSoftware(job.software);

  if (!job.stateFile.empty()) session.loadStateFile(job.stateFile);
  if (!job.ir.empty()) session.loadResponse(job.ir);
  // The automatic input reference learns the loudest input so far; telling it the file's peak up front makes
  // the whole file play at the level a second pass in a DAW would have, not louder at its start.
  session.seedInputPeak(filePeak(reader));
  session.setParameters(settings);
  session.renderOffline();
  session.activate(info.rate, info.channels, static_cast<uint32_t>(job.block));

  RenderResult result;
  result.rate = info.rate;
  result.channels = info.channels;
  result.inputFrames = info.frames;
  result.latency = session.latency();
  InputFeed feed(reader);
  OutputSink sink(writer, info.channels, info.rate, info.frames, session.latency());
  bool done = info.frames == 0;
  for (int64_t blocks = 0; !done; ++blocks) {
    if (interrupted && interrupted()) throw CliError("interrupted; " + job.output + " was not written");
    feed.fill(session, result.nonFiniteInput);
    session.process();
    done = sink.take(session, result.nonFiniteOutput);
    if (progress && (blocks % 64 == 0 || done)) {
      int64_t const aligned = sink.emitted();
      progress(info.frames ? std::min(1.0, static_cast<double>(aligned) / info.frames) : 1.0,
               std::max<int64_t>(0, aligned - info.frames) / static_cast<double>(info.rate));
    }
  }
  writer.commit();
  result.outputFrames = sink.emitted();
  result.truncatedInput = reader.truncated();
  result.outputPeak = sink.peak();
  result.overFullScale = sink.overFullScale();
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

}  // namespace r318cli
