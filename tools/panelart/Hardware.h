#pragma once
// The metalwork of the panel: its edge, the corner screws and the engraved section dividers.
#include <cairo.h>

namespace panelart {

void drawPanelEdge(cairo_t* cr);
void drawScrews(cairo_t* cr);
void drawDividers(cairo_t* cr);

}  // namespace panelart
