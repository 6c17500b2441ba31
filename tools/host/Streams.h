#pragma once
// State streams over memory for the tests, on the faces' own: both can hand over data in small pieces and
// can fail part-way, the way real hosts' streams do.
#include <string>
#include <utility>

#include "face/StateStreams.h"

namespace r318host {

using r318face::NO_LIMIT;

// Collects what the plug-in writes. Takes at most `maxPerCall` bytes per write; once `failAfter`
// bytes have been taken every further write returns -1.
using OStream = r318face::StateWriter;

// Serves its own copy of `data` to the plug-in, at most `maxPerCall` bytes per read; once `failAt` bytes
// have been served every further read returns -1.
class IStream {
 public:
  explicit IStream(std::string data, std::size_t maxPerCall = NO_LIMIT, std::size_t failAt = NO_LIMIT)
      : data_(std::move(data)), reader_(data_.data(), data_.size(), maxPerCall, failAt) {}
  IStream(const IStream&) = delete;
  IStream& operator=(const IStream&) = delete;

  const clap_istream_t* clap() const { return reader_.clap(); }
  std::size_t served() const { return reader_.served(); }

 private:
  std::string data_;
  r318face::StateReader reader_;
};

}  // namespace r318host
