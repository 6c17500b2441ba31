#include "amp/Convolver.h"

#include <algorithm>

namespace r318 {

// One level of uniformly partitioned convolution (overlap-save, FFTs of twice the block): taps [start, end) of
// the response, delivered one block late, which the start of at least one block makes up for.
class Convolver::Level {
 public:
  Level(std::vector<double> const& response, int block, int start, int end);

  int block() const noexcept { return block_; }
  int room() const noexcept { return block_ - fill_; }
  // Takes n inputs and adds the n outputs due with them.
  void run(float const* in, double* out, int n) noexcept;
  // At a block's end: the next block's outputs from the inputs so far.
  void step() noexcept;
  void clear() noexcept;

 private:
  double* spectrumOf(AlignedDoubles const& a, int i) const noexcept { return a.get() + i * size_; }

  int block_;
  int size_;   // FFT size, 2 block_
  int first_;  // partitions before this one hold no taps of the level: their products are skipped
  int depth_;  // partitions in all, the ring of input spectra's length
  RealFft fft_;
  AlignedDoubles partitions_;  // the taps' spectra, depth_ of them (the first first_ unused), scaled by 1/size_
  AlignedDoubles spectra_;     // the last depth_ input blocks' spectra, a ring
  AlignedDoubles input_;       // the last two blocks of input
  AlignedDoubles output_;      // the outputs due over the block under way
  AlignedDoubles sum_;
  int newest_ = 0;  // ring index of the newest input spectrum
  int fill_ = 0;    // inputs taken in the block under way
};

namespace {

// sum += a · b for two spectra of size n in the split layout.
void multiplyAdd(double const* __restrict a, double const* __restrict b, double* __restrict sum, int n) noexcept {
  int const h = n / 2;
  sum[0] += a[0] * b[0];
  sum[h] += a[h] * b[h];
  for (int k = 1; k < h; ++k) {
    double const re = a[k] * b[k] - a[h + k] * b[h + k];
    double const im = a[k] * b[h + k] + a[h + k] * b[k];
    sum[k] += re;
    sum[h + k] += im;
  }
}

}  // namespace

Convolver::Level::Level(std::vector<double> const& response, int block, int start, int end)
    : block_(block),
      size_(2 * block),
      first_((start - block) / block),
      depth_((end - block + block - 1) / block),
      fft_(2 * block) {
  partitions_ = alignedDoubles(depth_ * size_);
  spectra_ = alignedDoubles(depth_ * size_);
  input_ = alignedDoubles(size_);
  output_ = alignedDoubles(block_);
  sum_ = alignedDoubles(size_);
  // Partition p holds taps block + p·block ... of the response (the level's delay of one block taken off).
  for (int p = first_; p < depth_; ++p) {
    double* t = fft_.time();
    std::fill_n(t, size_, 0.0);
    for (int i = 0; i < block_; ++i) {
      int const tap = block_ + p * block_ + i;
      if (tap >= start && tap < end) t[i] = response[tap];
    }
    fft_.forward();
    double* s = spectrumOf(partitions_, p);
    for (int k = 0; k < size_; ++k) s[k] = fft_.spectrum()[k] / size_;
  }
}

void Convolver::Level::run(float const* in, double* out, int n) noexcept {
  double* const x = input_.get() + block_ + fill_;
  double const* const y = output_.get() + fill_;
  for (int i = 0; i < n; ++i) {
    x[i] = in[i];
    out[i] += y[i];
  }
  fill_ += n;
  if (fill_ == block_) step();
}

// y = last half of IFFT(Σp X[newest − p] · H[p]) over the level's partitions p
void Convolver::Level::step() noexcept {
  fill_ = 0;
  std::copy_n(input_.get(), size_, fft_.time());
  fft_.forward();
  newest_ = newest_ + 1 == depth_ ? 0 : newest_ + 1;
  std::copy_n(fft_.spectrum(), size_, spectrumOf(spectra_, newest_));
  std::fill_n(sum_.get(), size_, 0.0);
  for (int p = first_; p < depth_; ++p) {
    int const slot = newest_ >= p ? newest_ - p : newest_ - p + depth_;
    multiplyAdd(spectrumOf(spectra_, slot), spectrumOf(partitions_, p), sum_.get(), size_);
  }
  std::copy_n(sum_.get(), size_, fft_.spectrum());
  fft_.inverse();
  std::copy_n(fft_.time() + block_, block_, output_.get());
  std::copy_n(input_.get() + block_, block_, input_.get());
}

void Convolver::Level::clear() noexcept {
  std::fill_n(spectra_.get(), depth_ * size_, 0.0);
  std::fill_n(input_.get(), size_, 0.0);
  std::fill_n(output_.get(), block_, 0.0);
  newest_ = fill_ = 0;
}

// y[n] = Σk<HEAD h[k] · x[n − k], over a ring kept twice so that the last HEAD inputs lie side by side
void Convolver::Head::run(float const* in, double* out, int n) noexcept {
  double const* const h = taps.get();
  for (int i = 0; i < n; ++i) {
    pos = pos == 0 ? HEAD - 1 : pos - 1;
    ring[pos] = ring[pos + HEAD] = in[i];
    double const* const x = ring.get() + pos;
    double y = 0.0;
    for (int k = 0; k < HEAD; ++k) y += h[k] * x[k];
    out[i] = y;
  }
}

Convolver::Convolver(std::vector<double> const& response) : length_(static_cast<int>(response.size())) {
  head_.taps = alignedDoubles(HEAD);
  head_.ring = alignedDoubles(2 * HEAD);
  std::copy_n(response.begin(), std::min(length_, HEAD), head_.taps.get());
  int start = HEAD;
  for (int block = FIRST_BLOCK; start < length_; block = std::min(block * GROWTH, MAX_BLOCK)) {
    int const end = block == MAX_BLOCK ? length_ : std::min(length_, LEVEL_SPAN * block);
    levels_.push_back(std::make_unique<Level>(response, block, start, end));
    start = end;
  }
}

Convolver::~Convolver() = default;

void Convolver::process(float* buf, int n) noexcept {
  while (n > 0) {
    int m = std::min(n, FIRST_BLOCK);
    for (auto const& level : levels_) m = std::min(m, level->room());
    runChunk(buf, m);
    buf += m;
    n -= m;
  }
}

// m samples, m <= FIRST_BLOCK and no further than the end of any level's block.
void Convolver::runChunk(float* buf, int m) noexcept {
  double y[FIRST_BLOCK];
  head_.run(buf, y, m);
  for (auto const& level : levels_) level->run(buf, y, m);
  for (int i = 0; i < m; ++i) buf[i] = static_cast<float>(y[i]);
}

void Convolver::clear() noexcept {
  std::fill_n(head_.ring.get(), 2 * HEAD, 0.0);
  head_.pos = 0;
  for (auto const& level : levels_) level->clear();
}

}  // namespace r318
