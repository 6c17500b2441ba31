#include "tools/panelart/Knob.h"

#include "tools/panelart/Shapes.h"

#include <cmath>
#include <numbers>

namespace panelart {

namespace {

constexpr double SKIRT_R = 35;

// The lit edge of the skirt comes from the upper left; the spun finish shows as two bright sectors that face the
// light and two dim ones across.
double spunShade(double deg) {
  const double a = rad(deg - 35);
  return 0.56 + 0.20 * std::cos(2 * a) + 0.10 * std::cos(a) + 0.04 * std::cos(6 * a);
}

// A soft round shadow centred on (cx, cy): `alpha` black up to radius r0, fading out by r1.
void softShadow(cairo_t* cr, double cx, double cy, double r0, double r1, double alpha) {
  cairo_pattern_t* g = cairo_pattern_create_radial(cx, cy, r0, cx, cy, r1);
  cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, alpha);
  cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0);
  cairo_set_source(cr, g);
  cairo_arc(cr, cx, cy, r1, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

void shadow(cairo_t* cr, double x, double y) { softShadow(cr, x + 2.5, y + 4.5, SKIRT_R - 3, SKIRT_R + 8, 0.65); }

void skirt(cairo_t* cr, double x, double y) {
  cairo_save(cr);
  cairo_arc(cr, x, y, SKIRT_R, 0, 2 * std::numbers::pi);
  cairo_clip(cr);
  // Sectors drawn without anti-aliasing inside an anti-aliased clip: no seams between them.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  constexpr int N = 180;
  for (int i = 0; i < N; ++i) {
    const double a0 = 360.0 * i / N, a1 = 360.0 * (i + 1.5) / N;
    const double v = spunShade(a0 + 1);
    cairo_set_source_rgb(cr, v * 0.93, v * 0.94, v * 0.97);
    const Pt p0 = polar(x, y, SKIRT_R + 2, a0), p1 = polar(x, y, SKIRT_R + 2, a1);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, p0.x, p0.y);
    cairo_line_to(cr, p1.x, p1.y);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  // Fine concentric turning marks.
  for (double r = KNOB_R + 0.8; r < SKIRT_R; r += 1.1) {
    cairo_arc(cr, x, y, r, 0, 2 * std::numbers::pi);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.10);
    cairo_set_line_width(cr, 0.4);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  // Chamfered outer edge: bright at the top left, dark at the bottom right.
  cairo_pattern_t* edge = cairo_pattern_create_linear(x - SKIRT_R, y - SKIRT_R, x + SKIRT_R, y + SKIRT_R);
  cairo_pattern_add_color_stop_rgba(edge, 0, 1, 1, 1, 0.55);
  cairo_pattern_add_color_stop_rgba(edge, 0.5, 0.5, 0.5, 0.5, 0.2);
  cairo_pattern_add_color_stop_rgba(edge, 1, 0, 0, 0, 0.7);
  cairo_set_source(cr, edge);
  cairo_arc(cr, x, y, SKIRT_R - 0.6, 0, 2 * std::numbers::pi);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  cairo_pattern_destroy(edge);
}

void cap(cairo_t* cr, double x, double y) {
  // Shadow the cap casts on the skirt.
  softShadow(cr, x + 1.5, y + 2.5, KNOB_R - 2, KNOB_R + 3, 0.6);

  // Knurled side.
  cairo_set_source_rgb(cr, 0.055, 0.055, 0.06);
  cairo_arc(cr, x, y, KNOB_R, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
  constexpr int RIDGES = 72;
  cairo_set_line_width(cr, 1.1);
  for (int i = 0; i < RIDGES; ++i) {
    const double deg = 360.0 * i / RIDGES;
    const double lit = 0.5 + 0.5 * std::cos(rad(deg + 45));
    const Pt a = polar(x, y, KNOB_R - 3.2, deg), b = polar(x, y, KNOB_R - 0.6, deg);
    cairo_set_source_rgba(cr, 0.55, 0.56, 0.58, 0.10 + 0.35 * lit);
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    cairo_stroke(cr);
  }
  // Top face: satin black, lighter towards the upper left.
  constexpr double FACE_R = KNOB_R - 3.6;
  cairo_pattern_t* face = cairo_pattern_create_radial(x - 9, y - 11, 2, x, y, FACE_R + 6);
  cairo_pattern_add_color_stop_rgb(face, 0, 0.25, 0.25, 0.27);
  cairo_pattern_add_color_stop_rgb(face, 0.55, 0.105, 0.105, 0.115);
  cairo_pattern_add_color_stop_rgb(face, 1, 0.04, 0.04, 0.045);
  cairo_set_source(cr, face);
  cairo_arc(cr, x, y, FACE_R, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
  cairo_pattern_destroy(face);
  // Bevel between face and knurl.
  cairo_pattern_t* bevel = cairo_pattern_create_linear(x - FACE_R, y - FACE_R, x + FACE_R, y + FACE_R);
  cairo_pattern_add_color_stop_rgba(bevel, 0, 1, 1, 1, 0.35);
  cairo_pattern_add_color_stop_rgba(bevel, 1, 1, 1, 1, 0.03);
  cairo_set_source(cr, bevel);
  cairo_arc(cr, x, y, FACE_R, 0, 2 * std::numbers::pi);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  cairo_pattern_destroy(bevel);
  // Outer rim of the cap.
  cairo_arc(cr, x, y, KNOB_R - 0.4, 0, 2 * std::numbers::pi);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.8);
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);
}

}  // namespace

void drawKnobBody(cairo_t* cr, double x, double y) {
  shadow(cr, x, y);
  skirt(cr, x, y);
  cap(cr, x, y);
}

}  // namespace panelart
