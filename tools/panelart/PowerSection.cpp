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

// A bat-handle toggle switch standing in its upper (on) position.
void toggleSwitch(cairo_t* cr, double x, double y) {
  polygon(cr, x + 1, y + 1.8, 12.5, 6, 30);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
  cairo_fill(cr);
  polygon(cr, x, y, 12.5, 6, 30);
  fillWith(cr, chromeGradient(x - 12, y - 12, x + 12, y + 12));
  circle(cr, x, y, 7);
  cairo_set_source_rgb(cr, 0.10, 0.10, 0.11);
  cairo_fill(cr);
  const double tip = y - 27;
  // Shadow of the bat on the panel, then the bat itself.
  cairo_move_to(cr, x - 2, y);
  cairo_line_to(cr, x + 5, tip + 4);
  cairo_line_to(cr, x + 11, tip + 4);
  cairo_line_to(cr, x + 5, y);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
  cairo_fill(cr);
  cairo_move_to(cr, x - 3.5, y);
  cairo_line_to(cr, x - 5, tip);
  cairo_line_to(cr, x + 5, tip);
  cairo_line_to(cr, x + 3.5, y);
  cairo_close_path(cr);
  cairo_pattern_t* shaft = cairo_pattern_create_linear(x - 5.5, 0, x + 5.5, 0);
  cairo_pattern_add_color_stop_rgb(shaft, 0, 0.48, 0.49, 0.51);
  cairo_pattern_add_color_stop_rgb(shaft, 0.45, 0.97, 0.97, 0.98);
  cairo_pattern_add_color_stop_rgb(shaft, 1, 0.42, 0.43, 0.45);
  fillWith(cr, shaft);
  circle(cr, x, tip, 6.2);
  cairo_pattern_t* ball = cairo_pattern_create_radial(x - 2, tip - 2, 0.8, x, tip, 6.6);
  cairo_pattern_add_color_stop_rgb(ball, 0, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(ball, 0.6, 0.76, 0.77, 0.79);
  cairo_pattern_add_color_stop_rgb(ball, 1, 0.42, 0.43, 0.45);
  fillWith(cr, ball);
}

}  // namespace

void drawPowerSection(cairo_t* cr) {
  const double mid = (POWER_LAMP_X + POWER_SWITCH_X) / 2;
  setColour(cr, INK);
  setFont(cr, 10.5, Weight::Bold);
  textTracked(cr, "POWER", mid, 77, 1.3);
  setFont(cr, 8, Weight::Bold);
  textCentred(cr, "ON", POWER_SWITCH_X, 99);
  textCentred(cr, "OFF", POWER_SWITCH_X, 170);
  jewelLamp(cr, POWER_LAMP_X, POWER_LAMP_Y);
  toggleSwitch(cr, POWER_SWITCH_X, POWER_SWITCH_Y);
}

}  // namespace panelart
