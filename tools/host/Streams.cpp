#include "tools/host/Streams.h"

#include <algorithm>
#include <cstring>

namespace r318host {

OStream::OStream(std::size_t maxPerCall, std::size_t failAfter) : maxPerCall_(maxPerCall), failAfter_(failAfter) {
  stream_.ctx = this;
  stream_.write = [](const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t {
    auto* self = static_cast<OStream*>(s->ctx);
    ++self->calls_;
    if (self->data_.size() >= self->failAfter_) return -1;
    std::size_t n = std::min<uint64_t>(size, self->maxPerCall_);
    n = std::min(n, self->failAfter_ - self->data_.size());
    self->data_.append(static_cast<const char*>(buffer), n);
    return static_cast<int64_t>(n);
  };
}

IStream::IStream(std::string data, std::size_t maxPerCall, std::size_t failAt)
    : data_(std::move(data)), maxPerCall_(maxPerCall), failAt_(failAt) {
  stream_.ctx = this;
  stream_.read = [](const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
    auto* self = static_cast<IStream*>(s->ctx);
    if (self->pos_ >= self->failAt_) return -1;
    std::size_t n = std::min<uint64_t>(size, self->maxPerCall_);
    n = std::min({n, self->data_.size() - self->pos_, self->failAt_ - self->pos_});
    std::memcpy(buffer, self->data_.data() + self->pos_, n);
    self->pos_ += n;
    return static_cast<int64_t>(n);
  };
}

}  // namespace r318host
