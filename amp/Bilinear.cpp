#include "amp/Bilinear.h"

namespace r318 {
namespace {

constexpr int MAX_ORDER = 4;

// Coefficients of c·(1 − z⁻¹)^k·(1 + z⁻¹)^(n − k), added into out[0..n].
void addTerm(double c, int k, int n, double* out) {
  double poly[MAX_ORDER + 1] = {1, 0, 0, 0, 0};
  int degree = 0;
  for (int f = 0; f < n; ++f) {
    double const sign = f < k ? -1.0 : 1.0;  // first k factors (1 − z⁻¹), then (1 + z⁻¹)
    for (int i = degree + 1; i > 0; --i) poly[i] += sign * poly[i - 1];
    ++degree;
  }
  for (int i = 0; i <= n; ++i) out[i] += c * poly[i];
}

}  // namespace

void bilinear(double const* b, double const* a, int order, double fs, double* bz, double* az) {
  int const n = order < 0 ? 0 : (order > MAX_ORDER ? MAX_ORDER : order);
  double const k2fs = 2.0 * fs;
  for (int i = 0; i <= n; ++i) bz[i] = az[i] = 0;
  double power = 1;  // (2·fs)^k
  for (int k = 0; k <= n; ++k) {
    addTerm(b[k] * power, k, n, bz);
    addTerm(a[k] * power, k, n, az);
    power *= k2fs;
  }
  double const norm = az[0];
  for (int i = 0; i <= n; ++i) {
    bz[i] /= norm;
    az[i] /= norm;
  }
}

IirSection bilinearSection(double const* b, double const* a, int order, double fs) {
  IirSection section;
  section.order = order;
  bilinear(b, a, order, fs, section.b, section.a);
  section.clear();
  return section;
}

}  // namespace r318
