#pragma once
// State streams over memory. Both can hand over data in small pieces and can fail part-way,
// the way real hosts' streams do.
#include <clap/stream.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace r318host {

constexpr std::size_t NO_LIMIT = std::numeric_limits<std::size_t>::max();

// Collects what the plug-in writes. Takes at most `maxPerCall` bytes per write; once `failAfter`
// bytes have been taken every further write returns -1.
class OStream {
 public:
  explicit OStream(std::size_t maxPerCall = NO_LIMIT, std::size_t failAfter = NO_LIMIT);
  OStream(const OStream&) = delete;
  OStream& operator=(const OStream&) = delete;

  const clap_ostream_t* clap() const { return &stream_; }
  const std::string& data() const { return data_; }
  int calls() const { return calls_; }

 private:
  std::string data_;
  std::size_t maxPerCall_, failAfter_;
  int calls_ = 0;
  clap_ostream_t stream_{};
};

// Serves `data` to the plug-in, at most `maxPerCall` bytes per read; once `failAt` bytes have been
// served every further read returns -1.
class IStream {
 public:
  explicit IStream(std::string data, std::size_t maxPerCall = NO_LIMIT, std::size_t failAt = NO_LIMIT);
  IStream(const IStream&) = delete;
  IStream& operator=(const IStream&) = delete;

  const clap_istream_t* clap() const { return &stream_; }
  std::size_t served() const { return pos_; }

 private:
  std::string data_;
  std::size_t maxPerCall_, failAt_, pos_ = 0;
  clap_istream_t stream_{};
};

}  // namespace r318host
