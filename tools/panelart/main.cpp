// r318panelart: draws the amplifier's front panel and writes it as the JPEG the editor shows.
//   r318panelart OUT.jpg [--source OUT.cpp] [--png OUT.png]
// --source also writes the C++ file that embeds the JPEG; --png writes the undecoded picture for a look at it.
#include "tools/panelart/Encode.h"
#include "tools/panelart/Panel.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

bool writeFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), std::streamsize(size));
  return bool(out);
}

struct Args {
  std::string jpeg, source, png;
  bool ok = false;
};

Args parse(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (!std::strcmp(argv[i], "--source") && hasValue)
      a.source = argv[++i];
    else if (!std::strcmp(argv[i], "--png") && hasValue)
      a.png = argv[++i];
    else if (argv[i][0] != '-' && a.jpeg.empty())
      a.jpeg = argv[i];
    else
      return a;
  }
  a.ok = !a.jpeg.empty();
  return a;
}

int fail(const char* what, const std::string& path) {
  std::fprintf(stderr, "r318panelart: %s %s\n", what, path.c_str());
  return 1;
}

// Renders, encodes and writes everything asked for; returns the exit code.
int generate(const Args& args) {
  cairo_surface_t* panel = panelart::renderPanel();
  const std::vector<unsigned char> jpeg = panelart::encodeJpeg(panel, panelart::PANEL_JPEG_QUALITY);
  int rc = 0;
  if (!args.png.empty() && cairo_surface_write_to_png(panel, args.png.c_str()) != CAIRO_STATUS_SUCCESS)
    rc = fail("cannot write", args.png);
  cairo_surface_destroy(panel);
  if (jpeg.empty()) return fail("cannot encode", args.jpeg);
  if (!writeFile(args.jpeg, jpeg.data(), jpeg.size())) return fail("cannot write", args.jpeg);
  if (!args.source.empty()) {
    const std::string src = panelart::embedAsSource(jpeg);
    if (!writeFile(args.source, src.data(), src.size())) return fail("cannot write", args.source);
  }
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  const Args args = parse(argc, argv);
  if (!args.ok) {
    std::fprintf(stderr, "usage: r318panelart OUT.jpg [--source OUT.cpp] [--png OUT.png]\n");
    return 2;
  }
  const int rc = generate(args);
  // Leave nothing behind in the font caches, so that sanitizer builds of this tool run clean.
  cairo_debug_reset_static_data();
  FcFini();
  return rc;
}
