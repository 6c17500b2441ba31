#include "gui/Toggle.h"

#include <cmath>

#include "gui/Paint.h"

namespace r318gui {

using namespace r318gui;

namespace {

constexpr Rgb SELECTED{255, 217, 138};
constexpr double NUT_Y = 88;

double slotY(int j, int positions) { return (positions == 2 && j == 1) ? 54 : 27.0 * j; }

void drawSlot(cairo_t* cr, double x) {
  roundedRect(cr, x - 19, 52, x + 19, 124, 6);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 52, 0, 124);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.17, 0.18, 0.20);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.08, 0.085, 0.095);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  setRgb(cr, {62, 65, 72});
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
}

void drawNut(cairo_t* cr, double x) {
  for (int i = 0; i < 6; ++i) {
    double a = (30 + 60 * i) * M_PI / 180;
    cairo_line_to(cr, x + 13 * std::cos(a), NUT_Y + 13 * std::sin(a));
  }
  cairo_close_path(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(x - 13, 75, x + 13, 101);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.90, 0.90, 0.91);
  cairo_pattern_add_color_stop_rgb(g, 0.5, 0.62, 0.63, 0.65);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.38, 0.39, 0.41);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  setRgb(cr, {43, 44, 48});
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  fillCircle(cr, x, NUT_Y, 7.5, {27, 28, 31});
}

struct Grey3 {
  double r, g, b;
};

// Fills the current path with a white highlight at (fx, fy) shading to `edge` around (cx, cy).
void fillShaded(cairo_t* cr, double fx, double fy, double r0, double cx, double cy, double r1, Grey3 mid, Grey3 edge) {
  cairo_pattern_t* g = cairo_pattern_create_radial(fx, fy, r0, cx, cy, r1);
  cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(g, 0.6, mid.r, mid.g, mid.b);
  cairo_pattern_add_color_stop_rgb(g, 1, edge.r, edge.g, edge.b);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

// The middle position is seen end-on, as the round end of the lever inside the nut.
void drawLeverEndOn(cairo_t* cr, double x) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, NUT_Y, 9, 0, 2 * M_PI);
  fillShaded(cr, x - 3, NUT_Y - 3, 1, x, NUT_Y, 10, {0.75, 0.76, 0.78}, {0.42, 0.43, 0.45});
}

void drawLeverTilted(cairo_t* cr, double x, double tip, double d) {
  cairo_move_to(cr, x - 2, NUT_Y);
  cairo_line_to(cr, x + 6, tip + 3);
  cairo_line_to(cr, x + 12, tip + 3);
  cairo_line_to(cr, x + 5, NUT_Y);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
  cairo_fill(cr);

  cairo_move_to(cr, x - 3.5, NUT_Y);
  cairo_line_to(cr, x - 5.5, tip);
  cairo_line_to(cr, x + 5.5, tip);
  cairo_line_to(cr, x + 3.5, NUT_Y);
  cairo_close_path(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(x - 6, 0, x + 6, 0);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.50, 0.51, 0.53);
  cairo_pattern_add_color_stop_rgb(g, 0.45, 0.97, 0.97, 0.98);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.45, 0.46, 0.48);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);

  cairo_new_sub_path(cr);
  cairo_arc(cr, x, tip, 7, 0, 2 * M_PI);
  fillShaded(cr, x - 2, tip - 2 * d - 1, 1, x, tip, 7.5, {0.78, 0.79, 0.81}, {0.45, 0.46, 0.48});
}

}  // namespace

void toggle(cairo_t* cr, double x, int selected, const char* title, std::span<const char* const> labels,
            const char* caption) {
  const int positions = static_cast<int>(labels.size());
  if (title) text(cr, title, x, 40, Align::Centre, {14, Weight::Bold}, TEXT_BRIGHT);
  drawSlot(cr, x);
  for (int j = 0; j < positions; ++j)
    fillCircle(cr, x + 13, 61 + slotY(j, positions), 2, j == selected ? SELECTED : Rgb{80, 83, 90});
  drawNut(cr, x);
  if (positions == 3 && selected == 1)
    drawLeverEndOn(cr, x);
  else if (selected == 0)
    drawLeverTilted(cr, x, 57, -1);
  else
    drawLeverTilted(cr, x, 119, +1);
  for (int j = 0; j < positions; ++j) {
    bool on = j == selected;
    text(cr, labels[j], x + 24, 66 + slotY(j, positions), Align::Left, {12.5, on ? Weight::Bold : Weight::Normal},
         on ? SELECTED : Rgb{141, 145, 154});
  }
  if (caption) text(cr, caption, x, 144, Align::Centre, {12}, TEXT_LABEL);
}

}  // namespace r318gui
