#include "face/StateStreams.h"

#include <algorithm>
#include <cstring>

namespace r318face {

StateWriter::StateWriter(std::size_t maxPerCall, std::size_t failAfter)
    : maxPerCall_(maxPerCall), failAfter_(failAfter) {
  stream_.ctx = this;
  stream_.write = [](const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t {
    auto* self = static_cast<StateWriter*>(s->ctx);
    ++self->calls_;
    if (self->data_.size() >= self->failAfter_) return -1;
    std::size_t n = std::min<uint64_t>(size, self->maxPerCall_);
    n = std::min(n, self->failAfter_ - self->data_.size());
    self->data_.append(static_cast<const char*>(buffer), n);
    return static_cast<int64_t>(n);
  };
}

StateReader::StateReader(const void* data, std::size_t size, std::size_t maxPerCall, std::size_t failAt)
    : data_(static_cast<const char*>(data)), size_(size), maxPerCall_(maxPerCall), failAt_(failAt) {
  stream_.ctx = this;
  stream_.read = [](const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
    auto* self = static_cast<StateReader*>(s->ctx);
    if (self->pos_ >= self->failAt_) return -1;
    std::size_t n = std::min<uint64_t>(size, self->maxPerCall_);
    n = std::min({n, self->size_ - self->pos_, self->failAt_ - self->pos_});
    if (n > 0) std::memcpy(buffer, self->data_ + self->pos_, n);
    self->pos_ += n;
    return static_cast<int64_t>(n);
  };
}

}  // namespace r318face
