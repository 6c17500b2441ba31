#pragma once
// Small cairo helpers shared by the editor's drawing code: 8-bit colours, the three text placements, shapes.
#include <cairo.h>

namespace r318gui {

struct Rgb {
  int r, g, b;
};

constexpr Rgb HIGHLIGHT{255, 211, 77};
// The lower area's text, from the brightest to the faintest.
constexpr Rgb TEXT_BRIGHT{220, 222, 226};
constexpr Rgb TEXT_VALUE{207, 209, 214};
constexpr Rgb TEXT_LABEL{154, 158, 166};
constexpr Rgb TEXT_MUTED{141, 145, 154};
constexpr Rgb TEXT_DIM{94, 98, 106};
constexpr Rgb WARNING_RED{255, 59, 42};

void setRgb(cairo_t* cr, Rgb c, double alpha = 1.0);
void fillRect(cairo_t* cr, double x, double y, double w, double h, Rgb c, double alpha = 1.0);
void roundedRect(cairo_t* cr, double x0, double y0, double x1, double y1, double radius);
void strokeCircle(cairo_t* cr, double x, double y, double r, Rgb c, double width);
void fillCircle(cairo_t* cr, double x, double y, double r, Rgb c, double alpha = 1.0);

enum class Align { Left, Centre, Right };
enum class Weight { Normal, Bold };

struct Font {
  double size;
  Weight weight = Weight::Normal;
};

// Places text by its ink (x-bearing) as the editor's layout expects; y is the baseline.
void text(cairo_t* cr, const char* s, double x, double y, Align align, Font font, Rgb colour);
// Horizontal advance of a text in the given font.
double advance(cairo_t* cr, const char* s, Font font);

}  // namespace r318gui
