#pragma once
// The whole front-panel picture.
#include <cairo.h>

namespace panelart {

// Renders the panel into a new RGB24 image surface of WIDTH x HEIGHT; the caller destroys it.
cairo_surface_t* renderPanel();

}  // namespace panelart
