#pragma once
// The fittings of the panel that are decoration: its edge, corner screws, engraved dividers, section headings,
// and the power lamp and switch at the right end.
#include <cairo.h>

namespace panelart {

void drawPanelEdge(cairo_t* cr);
void drawScrews(cairo_t* cr);
void drawDividers(cairo_t* cr);
void drawSectionHeadings(cairo_t* cr);
void drawPowerSection(cairo_t* cr);

}  // namespace panelart
