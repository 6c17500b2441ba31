#pragma once
// A filter section of order 0 to 4 in transposed direct form II, the shared building block of the power
// stage and the loudspeaker model. Order 0 passes the signal through.

namespace aor {

struct IirSection {
    int order = 0;
    double b[5] = {1, 0, 0, 0, 0};  // numerator, ascending powers of z^-1
    double a[5] = {1, 0, 0, 0, 0};  // denominator, a[0] = 1
    double s[5] = {0, 0, 0, 0, 0};  // state

    // y = b0·x + s0;  s_i = b_{i+1}·x + s_{i+1} − a_{i+1}·y;  s_{N−1} = b_N·x − a_N·y
    double operator()(double x) noexcept {
        if (order <= 0) return x;
        double const y = b[0] * x + s[0];
        int const last = order - 1;
        for (int i = 0; i < last; ++i) s[i] = b[i + 1] * x + s[i + 1] - a[i + 1] * y;
        s[last] = b[order] * x - a[order] * y;
        return y;
    }

    void clear() noexcept {
        for (double& v : s) v = 0;
    }
};

}  // namespace aor
