// The convolver against a direct convolution in double precision, over responses that end in each part of the
// partition (the direct head, the first and the later FFT levels) and over the ways a host cuts its calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "amp/Convolver.h"

namespace {

std::vector<double> noise(int n, unsigned seed, double scale) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> d(0.0, scale);
  std::vector<double> v(n);
  for (double& x : v) x = d(rng);
  return v;
}

// A decaying response, so that its late taps are small as a cabinet's are.
std::vector<double> response(int n) {
  std::vector<double> h = noise(n, 7u + n, 1.0);
  for (int i = 0; i < n; ++i) h[i] *= std::exp(-4.0 * i / n);
  return h;
}

std::vector<double> direct(std::vector<float> const& x, std::vector<double> const& h) {
  std::vector<double> y(x.size(), 0.0);
  for (size_t n = 0; n < x.size(); ++n)
    for (size_t k = 0; k < h.size() && k <= n; ++k) y[n] += h[k] * x[n - k];
  return y;
}

// The host's call lengths, repeated until the signal ends; {0} draws them at random from 1..300.
std::vector<int> callLengths(std::vector<int> const& pattern, int total) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> d(1, 300);
  std::vector<int> lengths;
  for (int done = 0, i = 0; done < total; ++i) {
    int const n = std::min(total - done, pattern[0] == 0 ? d(rng) : pattern[i % pattern.size()]);
    lengths.push_back(n);
    done += n;
  }
  return lengths;
}

std::vector<float> convolve(r318::Convolver& c, std::vector<float> x, std::vector<int> const& lengths) {
  float* p = x.data();
  for (int n : lengths) {
    c.process(p, n);
    p += n;
  }
  return x;
}

double worstError(std::vector<float> const& y, std::vector<double> const& reference) {
  double peak = 0.0, worst = 0.0;
  for (size_t i = 0; i < y.size(); ++i) {
    peak = std::max(peak, std::fabs(reference[i]));
    worst = std::max(worst, std::fabs(y[i] - reference[i]));
  }
  return worst / peak;
}

TEST(Convolver, EqualsDirectConvolutionForEveryResponseLengthAndCallPattern) {
  std::vector<std::vector<int>> const patterns = {{1}, {7}, {31}, {48}, {64}, {100}, {4096}, {0}, {1, 8192, 3}};
  std::vector<double> const x64 = noise(12000, 1, 0.3);
  std::vector<float> const x(x64.begin(), x64.end());
  for (int length : {1, 63, 64, 65, 1000, 1024, 1100, 8192, 9000}) {
    std::vector<double> const h = response(length);
    std::vector<double> const reference = direct(x, h);
    r318::Convolver c(h);
    for (auto const& pattern : patterns) {
      c.clear();
      std::vector<float> const y = convolve(c, x, callLengths(pattern, static_cast<int>(x.size())));
      EXPECT_LT(worstError(y, reference), 1e-6) << length << " taps, calls of " << pattern[0];
    }
  }
}

TEST(Convolver, AnImpulseComesOutAsTheResponseUndelayed) {
  std::vector<double> const h = response(5000);
  for (int call : {1, 64, 4096}) {
    r318::Convolver c(h);
    std::vector<float> x(6000, 0.0f);
    x[0] = 1.0f;
    std::vector<float> const y = convolve(c, x, callLengths({call}, static_cast<int>(x.size())));
    EXPECT_FLOAT_EQ(y[0], static_cast<float>(h[0]));
    for (int i = 0; i < 6000; ++i)
      ASSERT_NEAR(y[i], i < 5000 ? h[i] : 0.0, 1e-6) << "sample " << i << ", calls of " << call;
  }
}

}  // namespace
