#pragma once
// The power lamp and switch at the right end of the panel: decoration, shown lit and switched on.
#include <cairo.h>

namespace panelart {

void drawPowerSection(cairo_t* cr);

}  // namespace panelart
