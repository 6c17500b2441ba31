// Decodes the embedded front-panel JPEG into a cairo image surface, once per editor.
#include <cstdint>

#include "gui/Gui.h"
#include "gui/art/PanelPicture.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace r318gui {

cairo_surface_t* decodePanelPicture() {
  if (PANEL_JPEG_SIZE == 0) return nullptr;
  int w = 0, h = 0, components = 0;
  unsigned char* rgb = stbi_load_from_memory(PANEL_JPEG, static_cast<int>(PANEL_JPEG_SIZE), &w, &h, &components, 3);
  if (!rgb) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    stbi_image_free(rgb);
    return nullptr;
  }
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    const unsigned char* src = rgb + static_cast<size_t>(y) * w * 3;
    for (int x = 0; x < w; ++x)
      row[x] = 0xff000000u | uint32_t(src[3 * x]) << 16 | uint32_t(src[3 * x + 1]) << 8 | src[3 * x + 2];
  }
  cairo_surface_mark_dirty(surface);
  stbi_image_free(rgb);
  return surface;
}

}  // namespace r318gui
