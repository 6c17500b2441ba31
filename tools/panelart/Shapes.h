#pragma once
// Small path helpers shared by the panel's parts.
#include <cairo.h>

#include <cmath>
#include <numbers>

namespace panelart {

constexpr double rad(double deg) { return deg * std::numbers::pi / 180; }

// A point at radius r around (x, y) in the direction deg, measured as on a dial: 0 up, clockwise.
struct Pt {
  double x, y;
};
inline Pt polar(double x, double y, double r, double deg) {
  return {x + r * std::sin(rad(deg)), y - r * std::cos(rad(deg))};
}

inline void roundedRect(cairo_t* cr, double x0, double y0, double x1, double y1, double r) {
  constexpr double PI = std::numbers::pi;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x1 - r, y0 + r, r, -PI / 2, 0);
  cairo_arc(cr, x1 - r, y1 - r, r, 0, PI / 2);
  cairo_arc(cr, x0 + r, y1 - r, r, PI / 2, PI);
  cairo_arc(cr, x0 + r, y0 + r, r, PI, 1.5 * PI);
  cairo_close_path(cr);
}

inline void circle(cairo_t* cr, double x, double y, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, r, 0, 2 * std::numbers::pi);
}

// Regular polygon with n corners, the first at angle `startDeg` (cairo's angle convention).
inline void polygon(cairo_t* cr, double x, double y, double r, int n, double startDeg) {
  for (int i = 0; i < n; ++i) {
    const double a = (startDeg + 360.0 * i / n) * std::numbers::pi / 180;
    if (i == 0)
      cairo_move_to(cr, x + r * std::cos(a), y + r * std::sin(a));
    else
      cairo_line_to(cr, x + r * std::cos(a), y + r * std::sin(a));
  }
  cairo_close_path(cr);
}

// Polished metal lit from the upper left: a diagonal gradient over the box (x0, y0)..(x1, y1).
inline cairo_pattern_t* chromeGradient(double x0, double y0, double x1, double y1) {
  cairo_pattern_t* g = cairo_pattern_create_linear(x0, y0, x1, y1);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.92, 0.92, 0.93);
  cairo_pattern_add_color_stop_rgb(g, 0.45, 0.60, 0.61, 0.63);
  cairo_pattern_add_color_stop_rgb(g, 0.55, 0.44, 0.45, 0.47);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.30, 0.31, 0.33);
  return g;
}

inline void fillWith(cairo_t* cr, cairo_pattern_t* pattern) {
  cairo_set_source(cr, pattern);
  cairo_fill(cr);
  cairo_pattern_destroy(pattern);
}

}  // namespace panelart
