#pragma once
// The channel selector (lamp window and push-button opening) and the two input jacks. The editor fills the lamp
// window with the channel's colour, draws the button cap in the opening and the plug in the selected jack.
#include <cairo.h>

namespace panelart {

void drawChannelSelector(cairo_t* cr);
void drawInputJacks(cairo_t* cr);

}  // namespace panelart
