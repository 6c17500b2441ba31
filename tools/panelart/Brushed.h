#pragma once
// The bare panel: dark metal brushed along its length, with a broad soft sheen where the light falls.
#include <cairo.h>

namespace panelart {

// Fills an RGB24 image surface with the brushed texture. Uses its own fixed-seed generator, so every run gives
// the same pixels.
void paintBrushedMetal(cairo_surface_t* image);

}  // namespace panelart
