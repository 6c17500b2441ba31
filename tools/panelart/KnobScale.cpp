#include "tools/panelart/Knob.h"

#include "tools/panelart/Ink.h"
#include "tools/panelart/Shapes.h"

#include <cmath>

namespace panelart {

namespace {

// Scale geometry, from the centre outwards: the skirt (KnobBody.cpp) ends at 35.
constexpr double TICK_IN = 37.5;
constexpr double TICK_MAJOR_OUT = 41;
constexpr double TICK_MINOR_OUT = 39.5;
// Labels keep this distance from the centre with the nearest point of their box. Knobs stand only 104 apart, so
// the "8" of one and the "2" of the next must hug their own scales.
constexpr double LABEL_CLEARANCE = 44.5;

void tick(cairo_t* cr, double x, double y, double p, double outer, double width) {
  const Pt a = polar(x, y, TICK_IN, knobAngleDeg(p));
  const Pt b = polar(x, y, outer, knobAngleDeg(p));
  cairo_move_to(cr, a.x, a.y);
  cairo_line_to(cr, b.x, b.y);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

// Centre distance that puts a w x h box just outside the clearance circle in the direction deg.
double boxDistance(double w, double h, double deg) {
  return LABEL_CLEARANCE + w / 2 * std::abs(std::sin(rad(deg))) + h / 2 * std::abs(std::cos(rad(deg)));
}

void label(cairo_t* cr, double x, double y, double p, const char* text) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, text, &e);
  const double deg = knobAngleDeg(p);
  const Pt at = polar(x, y, boxDistance(e.width, e.height, deg), deg);
  textAround(cr, text, at.x, at.y);
}

void ticksEveryHalf(cairo_t* cr, double x, double y) {
  for (int i = 0; i <= 20; ++i) {
    const bool major = i % 2 == 0;
    tick(cr, x, y, i / 2.0, major ? TICK_MAJOR_OUT : TICK_MINOR_OUT, major ? 1.3 : 0.8);
  }
}

// A small response curve: a bell of the given width around (cx, cy), as printed at the ends of the Q scale.
void bellSymbol(cairo_t* cr, double cx, double cy, double halfWidth, double sharpness) {
  const double h = 7;
  for (int i = 0; i <= 24; ++i) {
    const double u = -1 + i / 12.0;
    const double v = std::exp(-sharpness * u * u);
    const double px = cx + u * halfWidth;
    const double py = cy + h / 2 - h * v;
    if (i == 0)
      cairo_move_to(cr, px, py);
    else
      cairo_line_to(cr, px, py);
  }
  cairo_set_line_width(cr, 1.2);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

// Numbers large enough to read at the editor's default size leave room for three per scale: the ends and the
// middle, below and above the knob, where neighbouring scales are furthest apart. The ticks mark every step.
void scaleZeroToTen(cairo_t* cr, double x, double y) {
  setFont(cr, NUMERAL_SIZE, Weight::Bold);
  label(cr, x, y, 0, "0");
  label(cr, x, y, 5, "5");
  label(cr, x, y, 10, "10");
}

void scaleLevel(cairo_t* cr, double x, double y) {
  setFont(cr, NUMERAL_SIZE, Weight::Bold);
  label(cr, x, y, 0, "\u22125");
  label(cr, x, y, 5, "0");
  label(cr, x, y, 10, "+5");
}

void scaleQ(cairo_t* cr, double x, double y) {
  constexpr double W = 18, H = 7;
  const Pt broad = polar(x, y, boxDistance(W, H, knobAngleDeg(0)), knobAngleDeg(0));
  const Pt narrow = polar(x, y, boxDistance(W, H, knobAngleDeg(10)), knobAngleDeg(10));
  bellSymbol(cr, broad.x, broad.y, W / 2, 1.6);
  bellSymbol(cr, narrow.x, narrow.y, W / 2, 14);
}

void scaleFrequency(cairo_t* cr, double x, double y) {
  setFont(cr, NUMERAL_SIZE, Weight::Bold);
  // The sweep's ends and middle: 100 Hz at 0, 500 at 5, 5 kHz at 10.
  label(cr, x, y, 0, "100");
  label(cr, x, y, 5, "500");
  label(cr, x, y, 10, "5K");
  setFont(cr, SMALL_SIZE, Weight::Normal);
  textCentred(cr, "Hz", x, y + 50);
}

}  // namespace

void drawKnobScale(cairo_t* cr, const KnobArt& knob) {
  const double x = knob.x, y = KNOB_Y;
  setColour(cr, INK);
  ticksEveryHalf(cr, x, y);
  switch (knob.scale) {
    case Scale::ZeroToTen:
      scaleZeroToTen(cr, x, y);
      break;
    case Scale::PlusMinusFive:
      scaleLevel(cr, x, y);
      break;
    case Scale::QShape:
      scaleQ(cr, x, y);
      break;
    case Scale::Frequency:
      scaleFrequency(cr, x, y);
      break;
  }
}

void drawKnobLegend(cairo_t* cr, const KnobArt& knob) {
  setColour(cr, INK);
  setFont(cr, LEGEND_SIZE, Weight::Bold);
  textTracked(cr, knob.legend, knob.x, 75, 0.5);
  if (!knob.pull) return;
  // A printed box that the editor lights up as a badge while the knob is pulled.
  const double x0 = knob.x - PULL_HALF_WIDTH + 0.5, x1 = knob.x + PULL_HALF_WIDTH - 0.5;
  const double y0 = PULL_TOP + 0.5, y1 = PULL_BOTTOM - 0.5;
  roundedRect(cr, x0, y0, x1, y1, 2.5);
  setColour(cr, INK, 0.75);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  setColour(cr, INK);
  setFont(cr, PULL_FONT, Weight::Bold);
  textTracked(cr, knob.pull, knob.x, PULL_BASELINE, 0.3);
}

}  // namespace panelart
