#pragma once
// The model's name plate at the bottom left.
#include <cairo.h>

namespace panelart {

void drawNamePlate(cairo_t* cr);

}  // namespace panelart
