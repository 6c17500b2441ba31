// r318 screenshot OUT.png [-p NAME=VALUE ...] [--width W]: the editor as a host shows it. With an X server
// the module's own editor is embedded in a window of this tool through the CLAP GUI extension and read back;
// without one the same frame is drawn off screen by the editor code linked into this tool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <thread>

#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/timer-support.h>

#include "plugin/Editor.h"
#include "plugin/Extensions.h"
#include "plugin/Plugin.h"
#include "tools/host/r318host.h"
#include "tools/r318/ArgCursor.h"
#include "tools/r318/CliError.h"
#include "tools/r318/Command.h"
#include "tools/r318/OutputFile.h"
#include "tools/r318/ParamArgs.h"
#include "tools/r318/PresetArgs.h"

namespace r318cli {

namespace {

// The editor's plot core is built in the background; this long is waited for its curves at most.
constexpr double PLOT_WAIT_SECONDS = 20;
// The plug-in is activated as a host would activate it before showing the editor.
constexpr double SCREEN_RATE = 48000;
constexpr uint32_t SCREEN_BLOCK = 512;

struct ScreenshotArgs {
  std::string out;
  std::vector<std::string> assignments;
  std::string preset;
  int width = 1240;  // the editor's default width
};

ScreenshotArgs parseArgs(const Args& args) {
  ScreenshotArgs a;
  ArgCursor cursor(args);
  while (!cursor.done()) {
    const ArgCursor::Arg arg = cursor.take();
    if (arg.positional) {
      if (!a.out.empty()) throw CliError("one output file only (" + a.out + " and " + arg.text + ")");
      a.out = arg.text;
    } else if (arg.name == "-p" || arg.name == "--param") {
      a.assignments.push_back(cursor.valueOf(arg));
    } else if (arg.name == "--preset") {
      a.preset = cursor.valueOf(arg);
    } else if (arg.name == "--width") {
      const std::string w = cursor.valueOf(arg);
      char* end = nullptr;
      long v = std::strtol(w.c_str(), &end, 10);
      if (w.empty() || *end || v <= 0 || v > 100000) throw CliError("--width wants a width in pixels, not " + w);
      a.width = static_cast<int>(v);
    } else {
      throw CliError("unknown option " + arg.text);
    }
  }
  if (a.out.empty())
    throw CliError("usage: r318 screenshot OUT.png [--preset KEY|FILE] [-p NAME=VALUE ...] [--width W]");
  a.assignments = withPreset(a.preset, a.assignments);
  return a;
}

std::vector<ParamEntry> catalogueOf(const clap_plugin_t* plugin, const clap_plugin_params_t* params) {
  std::vector<ParamEntry> out;
  for (uint32_t i = 0; params && i < params->count(plugin); ++i) {
    clap_param_info_t info{};
    if (!params->get_info(plugin, i, &info)) continue;
    out.push_back(describeParam(info.id, info.name, info.min_value, info.max_value, info.default_value,
                                (info.flags & CLAP_PARAM_IS_STEPPED) != 0, [&](double v) {
                                  char text[256] = {};
                                  params->value_to_text(plugin, info.id, v, text, sizeof text);
                                  return std::string(text);
                                }));
  }
  return out;
}

// Resolves NAME=VALUE against the plug-in's own catalogue and sends the values with one flush.
void applyAssignments(const clap_plugin_t* plugin, const std::vector<std::string>& assignments) {
  auto* params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
  if (!params) throw CliError("the plug-in has no parameters");
  const auto settings = resolveAssignments(catalogueOf(plugin, params), assignments,
                                           [&](uint32_t id, const std::string& text) -> std::optional<double> {
                                             double v = 0;
                                             if (!params->text_to_value(plugin, id, text.c_str(), &v))
                                               return std::nullopt;
                                             return v;
                                           });
  r318host::InputEvents events;
  for (const ParamSetting& s : settings) events.paramValue(s.id, s.value);
  params->flush(plugin, events.clap(), r318host::discardingOutputEvents());
}

int adjustedWidth(int width) {
  uint32_t w = static_cast<uint32_t>(width), h = 0;
  r318::EXT_GUI.adjust_size(nullptr, &w, &h);
  return static_cast<int>(w);
}

// Reads a window back into a PNG (24-bit TrueColor servers, as every current one is).
bool writeWindow(Display* dpy, Window window, int w, int h, const std::string& path) {
  XImage* image = XGetImage(dpy, window, 0, 0, w, h, AllPlanes, ZPixmap);
  if (!image) return false;
  cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  unsigned char* data = cairo_image_surface_get_data(png);
  const int stride = cairo_image_surface_get_stride(png);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) reinterpret_cast<uint32_t*>(data + y * stride)[x] = XGetPixel(image, x, y) & 0xffffff;
  XDestroyImage(image);
  cairo_surface_mark_dirty(png);
  const bool ok = cairo_surface_write_to_png(png, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(png);
  return ok;
}

// True when a column through the middle of the plot crosses the current-setting curve (77, 163, 255).
bool curveShown(Display* dpy, Window window, int w, int h) {
  const int x = w / 2, top = static_cast<int>(std::lround(h * (260.0 / 935 + 186.0 / 935 * 1800 / 1200)));
  XSync(dpy, False);
  XImage* column = XGetImage(dpy, window, x, top, 1, h - top, AllPlanes, ZPixmap);
  if (!column) return false;
  bool found = false;
  for (int y = 0; y < h - top && !found; ++y) {
    const unsigned long v = XGetPixel(column, 0, y);
    found = std::abs(int(v >> 16 & 255) - 77) < 24 && std::abs(int(v >> 8 & 255) - 163) < 24 &&
            std::abs(int(v & 255) - 255) < 24;
  }
  XDestroyImage(column);
  return found;
}

// The module's editor in a window of ours, driven by its timer as a host drives it.
bool throughX(Display* dpy, const ScreenshotArgs& a, const std::string& png) {
  r318host::Module module(defaultModulePath());
  r318host::Host host;
  r318host::Instance instance(module, host);
  const clap_plugin_t* plugin = instance.plugin();
  applyAssignments(plugin, a.assignments);
  instance.activate(SCREEN_RATE, 1, SCREEN_BLOCK);  // as in a host: the status line shows the running amplifier
  auto* gui = static_cast<const clap_plugin_gui_t*>(instance.extension(CLAP_EXT_GUI));
  auto* timer = static_cast<const clap_plugin_timer_support_t*>(instance.extension(CLAP_EXT_TIMER_SUPPORT));
  if (!gui || !timer) throw CliError("the module offers no editor");

  uint32_t w = static_cast<uint32_t>(a.width), h = 0;
  gui->adjust_size(plugin, &w, &h);
  Window parent = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, w, h, 0, 0, 0);
  XMapWindow(dpy, parent);
  XSync(dpy, False);
  if (!gui->create(plugin, CLAP_WINDOW_API_X11, false)) throw CliError("the editor could not be created");
  gui->set_size(plugin, w, h);
  clap_window_t window{};
  window.api = CLAP_WINDOW_API_X11;
  window.x11 = parent;
  gui->set_parent(plugin, &window);
  gui->show(plugin);
  // Ticks as a host does until the response curve shows (its core is built in the background).
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(PLOT_WAIT_SECONDS);
  for (int tick = 0; std::chrono::steady_clock::now() < end; ++tick) {
    timer->on_timer(plugin, 0);
    instance.pumpMainThread();
    if (tick % 3 == 2 && curveShown(dpy, parent, static_cast<int>(w), static_cast<int>(h))) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
  }
  timer->on_timer(plugin, 0);
  XSync(dpy, False);
  const bool ok = writeWindow(dpy, parent, static_cast<int>(w), static_cast<int>(h), png);
  gui->destroy(plugin);
  XDestroyWindow(dpy, parent);
  XSync(dpy, False);
  return ok;
}

// The same editor code, linked into this tool, drawing into an image.
bool offScreen(const ScreenshotArgs& a, const std::string& png) {
  r318host::Host host;
  const clap_plugin_t* plugin = r318::createPlugin(host.clap());
  if (!plugin || !plugin->init(plugin)) throw CliError("the plug-in could not be created");
  std::unique_ptr<const clap_plugin_t, void (*)(const clap_plugin_t*)> owner(plugin, [](const clap_plugin_t* p) {
    p->deactivate(p);
    p->destroy(p);
  });
  applyAssignments(plugin, a.assignments);
  plugin->activate(plugin, SCREEN_RATE, 1, SCREEN_BLOCK);
  return r318::renderOffscreen(*r318::Plugin::from(plugin), adjustedWidth(a.width), png, PLOT_WAIT_SECONDS);
}

int runScreenshot(const Args& args) {
  const ScreenshotArgs a = parseArgs(args);
  // The picture is drawn into a temporary file: a failed one never stands over a good one.
  OutputFile out(a.out);
  Display* dpy = XOpenDisplay(nullptr);
  const bool onServer = dpy != nullptr;
  bool ok;
  if (onServer) {
    ok = throughX(dpy, a, out.temporaryPath());
    XCloseDisplay(dpy);
  } else {
    ok = offScreen(a, out.temporaryPath());
  }
  if (!ok) throw CliError(a.out + ": cannot write the picture");
  out.commit();
  std::printf("%s: editor at %d px wide (%s)\n", a.out.c_str(), adjustedWidth(a.width),
              onServer ? "X server" : "off screen");
  return 0;
}

constexpr const char* HELP =
    "Draws the editor as a host shows it: with an X server through the module's own editor, without one off\n"
    "screen with the same code. OUT.png is replaced only by a complete picture.\n"
    "  --preset KEY|FILE  load a factory preset or a user preset file first, as for `r318 render`\n"
    "  -p NAME=VALUE   set a parameter first, as for `r318 render`\n"
    "  --width W       the editor's width in pixels (default 1240; the height follows)\n";

const Registration registration{"screenshot", "screenshot OUT.png [--preset KEY|FILE] [-p NAME=VALUE ...] [--width W]",
                                "draw the editor into a PNG file, as a host shows it", runScreenshot, HELP};

}  // namespace
}  // namespace r318cli
