#pragma once
// CLAP state streams over memory: a writer that collects what the plug-in saves, a reader that serves
// bytes to its load. Both can also act like hosts' streams that move a few bytes at a time or fail
// part-way, which is how the tests treat the plug-in's state code.
#include <clap/stream.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace r318face {

constexpr std::size_t NO_LIMIT = std::numeric_limits<std::size_t>::max();

// Takes at most `maxPerCall` bytes per write; once `failAfter` bytes have been taken every further write
// returns -1.
class StateWriter {
 public:
  explicit StateWriter(std::size_t maxPerCall = NO_LIMIT, std::size_t failAfter = NO_LIMIT);
  StateWriter(const StateWriter&) = delete;
  StateWriter& operator=(const StateWriter&) = delete;

  const clap_ostream_t* clap() const { return &stream_; }
  const std::string& data() const { return data_; }
  int calls() const { return calls_; }

 private:
  std::string data_;
  std::size_t maxPerCall_, failAfter_;
  int calls_ = 0;
  clap_ostream_t stream_{};
};

// Serves `size` bytes at `data`, which must outlive the reader, at most `maxPerCall` bytes per read; once
// `failAt` bytes have been served every further read returns -1.
class StateReader {
 public:
  StateReader(const void* data, std::size_t size, std::size_t maxPerCall = NO_LIMIT, std::size_t failAt = NO_LIMIT);
  StateReader(const StateReader&) = delete;
  StateReader& operator=(const StateReader&) = delete;

  const clap_istream_t* clap() const { return &stream_; }
  std::size_t served() const { return pos_; }

 private:
  const char* data_;
  std::size_t size_, maxPerCall_, failAt_, pos_ = 0;
  clap_istream_t stream_{};
};

}  // namespace r318face
