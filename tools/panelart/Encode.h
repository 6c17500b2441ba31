#pragma once
// Turning the rendered panel into the bytes the module embeds.
#include <cairo.h>

#include <string>
#include <vector>

namespace panelart {

// Above 90 the writer keeps full colour resolution, so the small coloured parts stay crisp.
constexpr int PANEL_JPEG_QUALITY = 92;

// Baseline JPEG, three components, of an RGB24 image surface; empty when the surface or the encoder failed.
std::vector<unsigned char> encodeJpeg(cairo_surface_t* image, int quality);

// C++ source that defines r318gui::PANEL_JPEG and r318gui::PANEL_JPEG_SIZE with the given bytes.
std::string embedAsSource(const std::vector<unsigned char>& bytes);

}  // namespace panelart
