#include "tools/panelart/NamePlate.h"

#include "tools/panelart/Ink.h"
#include "tools/panelart/Layout.h"
#include "tools/panelart/Shapes.h"

namespace panelart {

namespace {

constexpr double X0 = 40, Y0 = 196, X1 = 336, Y1 = 248;

void rivet(cairo_t* cr, double x, double y) {
  circle(cr, x, y, 2.6);
  cairo_pattern_t* g = cairo_pattern_create_radial(x - 0.8, y - 1, 0.2, x, y, 2.8);
  cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.35, 0.36, 0.38);
  fillWith(cr, g);
}

void plate(cairo_t* cr) {
  roundedRect(cr, X0 + 2, Y0 + 3, X1 + 2, Y1 + 3, 5);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
  cairo_fill(cr);
  // Polished frame around a black enamel field.
  roundedRect(cr, X0, Y0, X1, Y1, 5);
  fillWith(cr, chromeGradient(X0, Y0, X0 + 60, Y1 + 60));
  roundedRect(cr, X0 + 3, Y0 + 3, X1 - 3, Y1 - 3, 3);
  cairo_pattern_t* enamel = cairo_pattern_create_linear(0, Y0, 0, Y1);
  cairo_pattern_add_color_stop_rgb(enamel, 0, 0.13, 0.13, 0.14);
  cairo_pattern_add_color_stop_rgb(enamel, 0.5, 0.05, 0.05, 0.055);
  cairo_pattern_add_color_stop_rgb(enamel, 1, 0.03, 0.03, 0.035);
  fillWith(cr, enamel);
  rivet(cr, X0 + 10, (Y0 + Y1) / 2);
  rivet(cr, X1 - 10, (Y0 + Y1) / 2);
}

void lettering(cairo_t* cr) {
  // The maker's mark in raised polished letters.
  setFont(cr, 25, Weight::Bold);
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_OBLIQUE, CAIRO_FONT_WEIGHT_BOLD);
  cairo_move_to(cr, X0 + 22, Y0 + 33);
  cairo_text_path(cr, "Sorvane");
  cairo_pattern_t* metal = cairo_pattern_create_linear(0, Y0 + 12, 0, Y0 + 35);
  cairo_pattern_add_color_stop_rgb(metal, 0, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(metal, 0.5, 0.78, 0.78, 0.80);
  cairo_pattern_add_color_stop_rgb(metal, 0.52, 0.60, 0.60, 0.62);
  cairo_pattern_add_color_stop_rgb(metal, 1, 0.88, 0.88, 0.90);
  fillWith(cr, metal);
  setColour(cr, INK);
  setFont(cr, SMALL_SIZE + 2, Weight::Bold);
  textLeft(cr, "R318-212II", X0 + 152, Y0 + 24);
  setColour(cr, INK_DIM);
  setFont(cr, SMALL_SIZE, Weight::Bold);
  textTracked(cr, "GUITAR AMP", X0 + 152 + 50, Y0 + 41, 1.2);
}

}  // namespace

void drawNamePlate(cairo_t* cr) {
  plate(cr);
  lettering(cr);
}

}  // namespace panelart
