#pragma once
// A knob on the panel: the printed scale and legend around it (KnobScale.cpp) and its body, skirt and cap
// (KnobBody.cpp). The pointer is not part of the picture: the editor draws it at the knob's current position.
#include "tools/panelart/Layout.h"

#include <cairo.h>

namespace panelart {

void drawKnobScale(cairo_t* cr, const KnobArt& knob);
void drawKnobLegend(cairo_t* cr, const KnobArt& knob);
void drawKnobBody(cairo_t* cr, double x, double y);

}  // namespace panelart
