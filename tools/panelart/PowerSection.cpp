#include "tools/panelart/PowerSection.h"

#include "tools/panelart/Ink.h"
#include "tools/panelart/Layout.h"
#include "tools/panelart/Shapes.h"

#include <cmath>
#include <numbers>

namespace panelart {

namespace {

void jewelLamp(cairo_t* cr, double x, double y) {
  // The lit jewel throws a little red light onto the panel around it.
  cairo_pattern_t* glow = cairo_pattern_create_radial(x, y, 8, x, y, 34);
  cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.25, 0.12, 0.35);
  cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.25, 0.12, 0);
  circle(cr, x, y, 34);
  fillWith(cr, glow);
  // Knurled chrome bezel.
  circle(cr, x + 1.2, y + 2, 15.5);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
  cairo_fill(cr);
  circle(cr, x, y, 15);
  fillWith(cr, chromeGradient(x - 15, y - 15, x + 15, y + 15));
  for (int i = 0; i < 48; ++i) {
    const double a = 2 * std::numbers::pi * i / 48;
    cairo_move_to(cr, x + 12.6 * std::cos(a), y + 12.6 * std::sin(a));
    cairo_line_to(cr, x + 15 * std::cos(a), y + 15 * std::sin(a));
  }
  cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
  cairo_set_line_width(cr, 0.7);
  cairo_stroke(cr);
  // The faceted red jewel.
  circle(cr, x, y, 10.5);
  cairo_pattern_t* jewel = cairo_pattern_create_radial(x - 2, y - 2.5, 0.5, x, y, 10.5);
  cairo_pattern_add_color_stop_rgb(jewel, 0, 1.0, 0.86, 0.70);
  cairo_pattern_add_color_stop_rgb(jewel, 0.25, 1.0, 0.35, 0.18);
  cairo_pattern_add_color_stop_rgb(jewel, 0.75, 0.78, 0.08, 0.05);
  cairo_pattern_add_color_stop_rgb(jewel, 1, 0.38, 0.02, 0.02);
  fillWith(cr, jewel);
  for (int i = 0; i < 8; ++i) {
    const double a = 2 * std::numbers::pi * (i + 0.5) / 8;
    cairo_move_to(cr, x + 4.2 * std::cos(a), y + 4.2 * std::sin(a));
    cairo_line_to(cr, x + 10.2 * std::cos(a), y + 10.2 * std::sin(a));
  }
  polygon(cr, x, y, 4.6, 8, 22.5);
  cairo_set_source_rgba(cr, 0.35, 0, 0, 0.45);
  cairo_set_line_width(cr, 0.7);
  cairo_stroke(cr);
  circle(cr, x - 3.5, y - 4, 2.2);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.75);
  cairo_fill(cr);
}

}  // namespace

void drawPowerSection(cairo_t* cr) {
  setColour(cr, INK);
  setFont(cr, LEGEND_SIZE, Weight::Bold);
  textTracked(cr, "POWER", POWER_LAMP_X, 75, 0.5);
  jewelLamp(cr, POWER_LAMP_X, POWER_LAMP_Y);
}

}  // namespace panelart
