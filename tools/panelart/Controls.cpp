#include "tools/panelart/Controls.h"

#include "tools/panelart/Ink.h"
#include "tools/panelart/Layout.h"
#include "tools/panelart/Shapes.h"

namespace panelart {

namespace {

// A chrome bezel around the opening (x0, y0)..(x1, y1): the frame is `rim` wide, the opening dark and recessed.
void bezel(cairo_t* cr, double x0, double y0, double x1, double y1, double rim, double radius) {
  roundedRect(cr, x0 - rim + 1.5, y0 - rim + 2.5, x1 + rim + 1.5, y1 + rim + 2.5, radius + rim);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
  cairo_fill(cr);
  roundedRect(cr, x0 - rim, y0 - rim, x1 + rim, y1 + rim, radius + rim);
  fillWith(cr, chromeGradient(x0 - rim, y0 - rim, x1 + rim, y1 + rim));
  // The opening, shaded darker at its top edge where the frame overhangs.
  roundedRect(cr, x0, y0, x1, y1, radius);
  cairo_pattern_t* well = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgb(well, 0, 0.01, 0.01, 0.012);
  cairo_pattern_add_color_stop_rgb(well, 1, 0.07, 0.07, 0.075);
  fillWith(cr, well);
  roundedRect(cr, x0 - 0.5, y0 - 0.5, x1 + 0.5, y1 + 0.5, radius);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.8);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void jack(cairo_t* cr, double x, double y) {
  // Flat washer.
  circle(cr, x + 1.5, y + 2.5, 21);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
  cairo_fill(cr);
  circle(cr, x, y, 20.5);
  cairo_pattern_t* washer = cairo_pattern_create_linear(x - 20, y - 20, x + 20, y + 20);
  cairo_pattern_add_color_stop_rgb(washer, 0, 0.50, 0.50, 0.52);
  cairo_pattern_add_color_stop_rgb(washer, 1, 0.18, 0.18, 0.19);
  fillWith(cr, washer);
  // Hex nut.
  polygon(cr, x + 1, y + 1.5, 17, 6, 0);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
  cairo_fill(cr);
  polygon(cr, x, y, 17, 6, 0);
  fillWith(cr, chromeGradient(x - 15, y - 15, x + 15, y + 15));
  polygon(cr, x, y, 17, 6, 0);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);
  // Threaded sleeve and its bore.
  circle(cr, x, y, 12);
  cairo_pattern_t* sleeve = cairo_pattern_create_linear(x + 10, y + 10, x - 10, y - 10);
  cairo_pattern_add_color_stop_rgb(sleeve, 0, 0.85, 0.85, 0.87);
  cairo_pattern_add_color_stop_rgb(sleeve, 1, 0.32, 0.33, 0.35);
  fillWith(cr, sleeve);
  circle(cr, x, y, 9.2);
  cairo_pattern_t* bore = cairo_pattern_create_radial(x + 1, y + 1.5, 2, x, y, 9.2);
  cairo_pattern_add_color_stop_rgb(bore, 0, 0.07, 0.07, 0.075);
  cairo_pattern_add_color_stop_rgb(bore, 1, 0.0, 0.0, 0.0);
  fillWith(cr, bore);
}

}  // namespace

void drawChannelSelector(cairo_t* cr) {
  setColour(cr, INK);
  setFont(cr, SMALL_SIZE, Weight::Bold);
  textTracked(cr, "CHANNEL", CHANNEL_X, 47, 0.5);
  bezel(cr, LAMP_X0, LAMP_Y0, LAMP_X1, LAMP_Y1, 3, 1);
  bezel(cr, BUTTON_X0 + 3, BUTTON_Y0 + 3, BUTTON_X1 - 3, BUTTON_Y1 - 3, 3, 2);
  setColour(cr, INK);
  setFont(cr, LEGEND_SIZE, Weight::Bold);
  textCentred(cr, "A / B", CHANNEL_X, 137);
}

void drawInputJacks(cairo_t* cr) {
  const double hi = JACK_X[0], lo = JACK_X[1], mid = (hi + lo) / 2;
  setColour(cr, INK);
  setFont(cr, LEGEND_SIZE, Weight::Bold);
  textTracked(cr, "INPUT", mid, 75, 0.5);
  // A bracket joining the two sockets under the INPUT legend.
  cairo_move_to(cr, hi, 92);
  cairo_line_to(cr, hi, 86.5);
  cairo_line_to(cr, lo, 86.5);
  cairo_line_to(cr, lo, 92);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  setFont(cr, SMALL_SIZE, Weight::Bold);
  textCentred(cr, "HIGH", hi, 109);
  textCentred(cr, "LOW", lo, 109);
  setColour(cr, INK_DIM);
  setFont(cr, SMALL_SIZE, Weight::Bold);
  textCentred(cr, "1 M\u03A9", hi, 175);
  textCentred(cr, "\u221212 dB", lo, 175);
  for (double x : JACK_X) jack(cr, x, JACK_Y);
}

}  // namespace panelart
