#pragma once
// A filter section of order 0 to 4 in transposed direct form II, the shared building block of the power
// stage and the loudspeaker model. Order 0 passes the signal through.

namespace r318 {

struct IirSection {
  int order = 0;
  double b[5] = {1, 0, 0, 0, 0};  // numerator, ascending powers of z^-1
  double a[5] = {1, 0, 0, 0, 0};  // denominator, a[0] = 1
  double s[5] = {0, 0, 0, 0, 0};  // state

  // y = b0·x + s0;  s_i = b_{i+1}·x + s_{i+1} − a_{i+1}·y;  s_{N−1} = b_N·x − a_N·y
  double operator()(double x) noexcept {
    switch (order) {
      case 1:
        return run<1>(x);
      case 2:
        return run<2>(x);
      case 3:
        return run<3>(x);
      case 4:
        return run<4>(x);
      default:
        return x;
    }
  }

  // The same for a section whose design fixes its order at N: no loop of varying length per sample, which
  // costs the loudspeaker's chain of sixteen sections more than their arithmetic.
  template <int N>
  double run(double x) noexcept {
    static_assert(N >= 1 && N <= 4);
    double const y = b[0] * x + s[0];
    for (int i = 0; i < N - 1; ++i) s[i] = b[i + 1] * x + s[i + 1] - a[i + 1] * y;
    s[N - 1] = b[N] * x - a[N] * y;
    return y;
  }

  void clear() noexcept {
    for (double& v : s) v = 0;
  }
};

}  // namespace r318
