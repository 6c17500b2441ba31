#pragma once
// A host's IBStream as a CLAP state stream, so the plug-in's state bytes pass between host and plug-in
// unchanged, in whatever pieces either side moves them.
#include <clap/stream.h>
#include <pluginterfaces/base/ibstream.h>

namespace r318vst3 {

class HostStreamReader {
 public:
  // Reads the stream's first bytes at once, to tell an empty stream from one with a state.
  explicit HostStreamReader(Steinberg::IBStream* stream);
  HostStreamReader(const HostStreamReader&) = delete;
  HostStreamReader& operator=(const HostStreamReader&) = delete;

  // Nothing to read: the stream ended at once. failed(): it reported an error before giving a byte.
  bool empty() const { return headSize_ == 0 && !failed_; }
  bool failed() const { return failed_; }
  const clap_istream_t* clap() const { return &clap_; }

 private:
  int64_t read(void* buffer, uint64_t size);

  Steinberg::IBStream* stream_;
  char head_[256];
  int64_t headSize_ = 0, headServed_ = 0;
  bool failed_ = false;  // the host's stream reported an error in the first read
  clap_istream_t clap_{};
};

class HostStreamWriter {
 public:
  explicit HostStreamWriter(Steinberg::IBStream* stream);
  HostStreamWriter(const HostStreamWriter&) = delete;
  HostStreamWriter& operator=(const HostStreamWriter&) = delete;

  const clap_ostream_t* clap() const { return &clap_; }

 private:
  Steinberg::IBStream* stream_;
  clap_ostream_t clap_{};
};

}  // namespace r318vst3
