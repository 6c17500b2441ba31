#include "vst3/HostStreams.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace r318vst3 {

using Steinberg::int32;
using Steinberg::kResultOk;

namespace {

constexpr uint64_t MAX_PIECE = std::numeric_limits<int32>::max();

}  // namespace

HostStreamReader::HostStreamReader(Steinberg::IBStream* stream) : stream_(stream) {
  clap_.ctx = this;
  clap_.read = [](const clap_istream_t* s, void* buffer, uint64_t size) {
    return static_cast<HostStreamReader*>(s->ctx)->read(buffer, size);
  };
  if (!stream_) return;
  int32 got = 0;
  if (stream_->read(head_, sizeof head_, &got) != kResultOk && got <= 0) failed_ = true;
  headSize_ = std::clamp<int64_t>(got, 0, sizeof head_);
}

int64_t HostStreamReader::read(void* buffer, uint64_t size) {
  if (headServed_ < headSize_) {
    const int64_t n =
        std::min<int64_t>(static_cast<int64_t>(std::min<uint64_t>(size, MAX_PIECE)), headSize_ - headServed_);
    std::memcpy(buffer, head_ + headServed_, static_cast<size_t>(n));
    headServed_ += n;
    return n;
  }
  if (failed_) return -1;
  if (!stream_) return 0;
  int32 got = 0;
  const Steinberg::tresult r = stream_->read(buffer, static_cast<int32>(std::min(size, MAX_PIECE)), &got);
  if (got > 0) return std::min<int64_t>(got, static_cast<int64_t>(size));
  return r == kResultOk ? 0 : -1;
}

HostStreamWriter::HostStreamWriter(Steinberg::IBStream* stream) : stream_(stream) {
  clap_.ctx = this;
  clap_.write = [](const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t {
    auto* self = static_cast<const HostStreamWriter*>(s->ctx);
    if (!self->stream_) return -1;
    int32 written = 0;
    const Steinberg::tresult r =
        self->stream_->write(const_cast<void*>(buffer), static_cast<int32>(std::min(size, MAX_PIECE)), &written);
    if (r != kResultOk || written <= 0) return -1;
    return std::min<int64_t>(written, static_cast<int64_t>(size));
  };
}

}  // namespace r318vst3
