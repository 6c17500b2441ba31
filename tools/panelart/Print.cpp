#include "tools/panelart/Print.h"

#include "tools/panelart/Ink.h"
#include "tools/panelart/Layout.h"

namespace panelart {

namespace {

void heading(cairo_t* cr, const char* text, double x0, double x1) {
  constexpr double BASELINE = 29, RULE_Y = 23.5, SPACING = 2;
  setColour(cr, INK);
  setFont(cr, HEADING_SIZE, Weight::Bold);
  const double mid = (x0 + x1) / 2;
  textTracked(cr, text, mid, BASELINE, SPACING);
  const double half = trackedWidth(cr, text, SPACING) / 2 + 10;
  // Rules either side, turning down at the ends like a bracket over the section.
  cairo_move_to(cr, x0, RULE_Y + 6);
  cairo_line_to(cr, x0, RULE_Y);
  cairo_line_to(cr, mid - half, RULE_Y);
  cairo_move_to(cr, mid + half, RULE_Y);
  cairo_line_to(cr, x1, RULE_Y);
  cairo_line_to(cr, x1, RULE_Y + 6);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
}

}  // namespace

void drawSectionHeadings(cairo_t* cr) {
  heading(cr, "CHANNEL A", 66, 482);
  heading(cr, "CHANNEL B", 718, 1232);
  heading(cr, "PARAMETRIC EQ", 1244, 1551);
}

void drawFinePrint(cairo_t* cr) {
  setColour(cr, INK_DIM);
  setFont(cr, SMALL_SIZE, Weight::Bold);
  textTracked(cr, "TWO CHANNEL  \xC2\xB7  100 WATT  \xC2\xB7  SOLID STATE", 974, 236, 2);
  setColour(cr, INK);
  setFont(cr, SMALL_SIZE, Weight::Bold);
  textTracked(cr, "WRENFIELD", POWER_LAMP_X, 236, 0.5);
}

}  // namespace panelart
