#pragma once
// The model's name plate at the bottom left, and the maker's line of fine print.
#include <cairo.h>

namespace panelart {

void drawNamePlate(cairo_t* cr);
void drawFinePrint(cairo_t* cr);

}  // namespace panelart
