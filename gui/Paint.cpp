#include "gui/Paint.h"

#include <cmath>

namespace r318gui {

void setRgb(cairo_t* cr, Rgb c, double alpha) {
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha);
}

void fillRect(cairo_t* cr, double x, double y, double w, double h, Rgb c, double alpha) {
  cairo_rectangle(cr, x, y, w, h);
  setRgb(cr, c, alpha);
  cairo_fill(cr);
}

void roundedRect(cairo_t* cr, double x0, double y0, double x1, double y1, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 1.5 * M_PI);
  cairo_close_path(cr);
}

void strokeCircle(cairo_t* cr, double x, double y, double r, Rgb c, double width) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, r, 0, 2 * M_PI);
  setRgb(cr, c);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

void fillCircle(cairo_t* cr, double x, double y, double r, Rgb c, double alpha) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, r, 0, 2 * M_PI);
  setRgb(cr, c, alpha);
  cairo_fill(cr);
}

static void selectFont(cairo_t* cr, Font font) {
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL,
                         font.weight == Weight::Bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, font.size);
}

void text(cairo_t* cr, const char* s, double x, double y, Align align, Font font, Rgb colour) {
  selectFont(cr, font);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s, &e);
  double ox = x - e.x_bearing;
  if (align == Align::Centre) ox -= e.width / 2;
  if (align == Align::Right) ox -= e.width;
  cairo_move_to(cr, ox, y);
  setRgb(cr, colour);
  cairo_show_text(cr, s);
  cairo_new_path(cr);
}

double advance(cairo_t* cr, const char* s, Font font) {
  selectFont(cr, font);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s, &e);
  return e.x_advance;
}

}  // namespace r318gui
