#pragma once
// Renders the editor off screen and reads pixels back, for assertions on what a frame shows.
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "gui/Gui.h"

namespace r318gui::test {

struct Pixel {
  int r, g, b;
};

class Frame {
 public:
  Frame(Gui& gui, int width) : width_(width), height_(static_cast<int>(std::lround(935.0 * width / 1800))) {
    gui.width = width;
    gui.height = height_;
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
    cairo_t* cr = cairo_create(surface_);
    gui.drawTo(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
  }
  ~Frame() { cairo_surface_destroy(surface_); }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  void writePng(const std::string& path) const { cairo_surface_write_to_png(surface_, path.c_str()); }

  Pixel at(double x, double y) const {
    int ix = std::clamp(static_cast<int>(x), 0, width_ - 1), iy = std::clamp(static_cast<int>(y), 0, height_ - 1);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    uint32_t v = reinterpret_cast<const uint32_t*>(data + iy * cairo_image_surface_get_stride(surface_))[ix];
    return {int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)};
  }
  // Panel units (1800 wide) and lower units (1200 wide, below the panel) to window pixels.
  Pixel panel(double x, double y) const { return at(x * s(), y * s()); }
  Pixel lower(double x, double y) const { return at(x * t(), 260 * s() + y * t()); }
  double s() const { return width_ / 1800.0; }
  double t() const { return width_ / 1200.0; }

 private:
  int width_, height_;
  cairo_surface_t* surface_;
};

inline bool near(Pixel p, Pixel q, int tolerance = 12) {
  return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance;
}

}  // namespace r318gui::test
