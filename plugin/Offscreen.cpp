// One editor frame drawn into an image surface, for screenshots where no X server is at hand.
#include <chrono>
#include <memory>
#include <thread>

#include "gui/Gui.h"
#include "gui/Layout.h"
#include "plugin/Editor.h"
#include "plugin/Plugin.h"

namespace r318 {
namespace {

void drawInto(r318gui::Gui& gui, cairo_surface_t* image) {
  cairo_t* cr = cairo_create(image);
  gui.drawTo(cr);
  cairo_destroy(cr);
}

}  // namespace

bool renderOffscreen(Plugin& p, int width, const std::string& path, double plotWaitSeconds) {
  std::lock_guard<std::recursive_mutex> lock(p.editor.mutex);
  std::unique_ptr<r318gui::Gui> gui(bindEditor(p));
  gui->width = width;
  gui->height = r318gui::heightFor(width);
  gui->panel = r318gui::decodePanelPicture();
  takeOverState(p, *gui);

  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, gui->width, gui->height);
  drawInto(*gui, image);
  // The first frame starts the plot core; frames follow until its curves are in or the wait is over.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(plotWaitSeconds);
  while (gui->curveNow.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    takeOverState(p, *gui);
    drawInto(*gui, image);
  }
  cairo_surface_flush(image);
  const bool ok = cairo_surface_write_to_png(image, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(image);
  return ok;
}

}  // namespace r318
