#pragma once
// Printing on the panel: the ink colours and text placement with cairo's simple font selection ("Sans").
#include <cairo.h>

namespace panelart {

struct Rgb {
  double r, g, b;
};

constexpr Rgb rgb8(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

constexpr Rgb INK = rgb8(236, 230, 212);      // the screen-printed legends
constexpr Rgb INK_DIM = rgb8(168, 164, 152);  // fine print
constexpr Rgb ENGRAVE_DARK = rgb8(6, 6, 7);
constexpr Rgb ENGRAVE_LIGHT = rgb8(78, 79, 83);

void setColour(cairo_t* cr, Rgb c, double alpha = 1);

enum class Weight { Normal, Bold };

// Selects "Sans" at the given size with hinting switched off, so that glyph placement is the same wherever the
// generator runs.
void setFont(cairo_t* cr, double size, Weight weight);

// Draws text with its ink centred at x (baseline y).
void textCentred(cairo_t* cr, const char* text, double x, double y);
// Draws text with its ink starting at x.
void textLeft(cairo_t* cr, const char* text, double x, double y);
// Draws text centred at x with extra space between letters, as on silk-screened headings.
void textTracked(cairo_t* cr, const char* text, double x, double y, double spacing);
// Width that textTracked takes for the same text.
double trackedWidth(cairo_t* cr, const char* text, double spacing);

// Draws text centred on the point (x, y), both ways, as scale numbers are placed.
void textAround(cairo_t* cr, const char* text, double x, double y);

}  // namespace panelart
