#include "tools/panelart/Hardware.h"

#include "tools/panelart/Ink.h"
#include "tools/panelart/Layout.h"
#include "tools/panelart/Shapes.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace panelart {

namespace {

void screw(cairo_t* cr, double x, double y, double slotDeg) {
  circle(cr, x + 1, y + 1.8, 7.6);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
  cairo_fill(cr);
  circle(cr, x, y, 7.2);
  cairo_pattern_t* head = cairo_pattern_create_radial(x - 2.5, y - 3, 0.5, x, y, 7.6);
  cairo_pattern_add_color_stop_rgb(head, 0, 0.95, 0.95, 0.96);
  cairo_pattern_add_color_stop_rgb(head, 0.5, 0.58, 0.59, 0.61);
  cairo_pattern_add_color_stop_rgb(head, 1, 0.26, 0.27, 0.29);
  fillWith(cr, head);
  // Cross recess.
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, slotDeg * std::numbers::pi / 180);
  for (int arm = 0; arm < 2; ++arm) {
    cairo_rectangle(cr, -4.6, -0.9, 9.2, 1.8);
    cairo_set_source_rgba(cr, 0.08, 0.08, 0.09, 0.9);
    cairo_fill(cr);
    cairo_move_to(cr, -4.6, 1.2);
    cairo_line_to(cr, 4.6, 1.2);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_set_line_width(cr, 0.6);
    cairo_stroke(cr);
    cairo_rotate(cr, std::numbers::pi / 2);
  }
  cairo_restore(cr);
}

}  // namespace

void drawPanelEdge(cairo_t* cr) {
  // Darkened rim, a bright upper edge and a dark lower edge, as on a folded metal panel.
  cairo_pattern_t* rim = cairo_pattern_create_linear(0, 0, 0, HEIGHT);
  cairo_pattern_add_color_stop_rgba(rim, 0, 1, 1, 1, 0.28);
  cairo_pattern_add_color_stop_rgba(rim, 0.04, 1, 1, 1, 0.0);
  cairo_pattern_add_color_stop_rgba(rim, 0.93, 0, 0, 0, 0.0);
  cairo_pattern_add_color_stop_rgba(rim, 1, 0, 0, 0, 0.55);
  cairo_rectangle(cr, 0, 0, WIDTH, HEIGHT);
  fillWith(cr, rim);
  cairo_rectangle(cr, 0.5, 0.5, WIDTH - 1, HEIGHT - 1);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.9);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // Polished trim strips along the top and bottom edges, where the panel meets the chassis.
  for (double y0 : {1.0, HEIGHT - 5.0}) {
    cairo_rectangle(cr, 1, y0, WIDTH - 2, 4);
    cairo_pattern_t* trim = cairo_pattern_create_linear(0, y0, 0, y0 + 4);
    cairo_pattern_add_color_stop_rgb(trim, 0, 0.80, 0.80, 0.82);
    cairo_pattern_add_color_stop_rgb(trim, 0.5, 0.52, 0.53, 0.55);
    cairo_pattern_add_color_stop_rgb(trim, 1, 0.22, 0.22, 0.24);
    fillWith(cr, trim);
  }
}

void drawScrews(cairo_t* cr) {
  screw(cr, 17, 17, 20);
  screw(cr, WIDTH - 17, 17, 65);
  screw(cr, 17, HEIGHT - 17, 110);
  screw(cr, WIDTH - 17, HEIGHT - 17, 5);
}

void drawDividers(cairo_t* cr) {
  cairo_set_line_width(cr, 1);
  for (double x : DIVIDERS) {
    setColour(cr, ENGRAVE_DARK, 0.9);
    cairo_move_to(cr, x + 0.5, 40);
    cairo_line_to(cr, x + 0.5, 224);
    cairo_stroke(cr);
    setColour(cr, ENGRAVE_LIGHT, 0.9);
    cairo_move_to(cr, x + 1.5, 40);
    cairo_line_to(cr, x + 1.5, 224);
    cairo_stroke(cr);
  }
}

}  // namespace panelart
