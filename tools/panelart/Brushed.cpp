#include "tools/panelart/Brushed.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace panelart {

namespace {

// splitmix64: small, fast and the same on every platform.
class Noise {
 public:
  explicit Noise(uint64_t seed) : state(seed) {}
  // Uniform in [-1, 1).
  double next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return double(z >> 11) * (2.0 / 9007199254740992.0) - 1.0;
  }

 private:
  uint64_t state;
};

// One brush stroke along a row: white noise smoothed over `span` pixels, so it varies slowly along x.
std::vector<double> strokeAlongRow(Noise& noise, int width, int span) {
  std::vector<double> raw(static_cast<size_t>(width + span));
  for (double& v : raw) v = noise.next();
  std::vector<double> out(static_cast<size_t>(width));
  double sum = 0;
  for (int i = 0; i < span; ++i) sum += raw[size_t(i)];
  const double norm = std::sqrt(3.0 / span);  // back to unit spread
  for (int x = 0; x < width; ++x) {
    out[size_t(x)] = sum * norm;
    sum += raw[size_t(x + span)] - raw[size_t(x)];
  }
  return out;
}

// Broad light falling from the upper middle of the panel.
double sheen(double x, double y, double width, double height) {
  const double across = (x - 0.62 * width) / (0.36 * width);
  const double down = y / height;
  return std::exp(-across * across) * (1.0 - 0.55 * down);
}

// The ends of the panel turn away from the light a little.
double endShade(double x, double width) {
  const double u = std::abs(2 * x / width - 1);
  return 1.0 - 0.22 * std::pow(u, 6);
}

uint32_t pack(double r, double g, double b) {
  auto byte = [](double v) { return uint32_t(std::clamp(std::lround(v), 0l, 255l)); };
  return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

}  // namespace

void paintBrushedMetal(cairo_surface_t* image) {
  cairo_surface_flush(image);
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  if (!data) return;  // a surface in an error state has no pixels; the encoder reports it
  Noise noise(0x5EED2026ull);
  double rowDrift = 0;
  for (int y = 0; y < height; ++y) {
    rowDrift = 0.6 * rowDrift + 0.4 * noise.next();  // neighbouring rows are a little alike
    const std::vector<double> coarse = strokeAlongRow(noise, width, 90);
    const std::vector<double> fine = strokeAlongRow(noise, width, 12);
    const double fall = 1.0 - double(y) / height;  // a touch lighter towards the top
    auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < width; ++x) {
      const double light = sheen(x, y, width, height);
      const double grain = (2.2 * rowDrift + 1.6 * coarse[size_t(x)] + 0.9 * fine[size_t(x)]) * (1.0 + 1.4 * light);
      const double v = (30.0 + 5.0 * fall + 15.0 * light + grain + 0.6 * noise.next()) * endShade(x, width);
      row[x] = pack(v * 1.0, v * 1.02, v * 1.08);
    }
  }
  cairo_surface_mark_dirty(image);
}

}  // namespace panelart
