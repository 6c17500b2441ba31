// The embedded panel picture as the editor receives it, and the generator that makes it.
#include "gui/art/PanelPicture.h"
#include "tools/panelart/Encode.h"
#include "tools/panelart/Knob.h"
#include "tools/panelart/Layout.h"
#include "tools/panelart/Panel.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

namespace {

using namespace panelart;

struct Decoded {
  int width = 0, height = 0, components = 0;
  std::vector<unsigned char> rgb;

  // Brightness 0..255 of pixel (x, y).
  double luma(int x, int y) const {
    const unsigned char* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
  }
  // Brightest pixel of the box [x0, x1] x [y0, y1] (inclusive, picture pixels).
  double maxLuma(int x0, int y0, int x1, int y1) const {
    double m = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) m = std::max(m, luma(x, y));
    return m;
  }
};

Decoded decodeEmbedded() {
  Decoded d;
  unsigned char* px =
      stbi_load_from_memory(r318gui::PANEL_JPEG, int(r318gui::PANEL_JPEG_SIZE), &d.width, &d.height, &d.components, 3);
  if (px) {
    d.rgb.assign(px, px + size_t(d.width) * size_t(d.height) * 3);
    stbi_image_free(px);
  }
  return d;
}

const Decoded& picture() {
  static const Decoded d = decodeEmbedded();
  return d;
}

bool hasMarker(unsigned char second) {
  const unsigned char* b = r318gui::PANEL_JPEG;
  for (unsigned long i = 0; i + 1 < r318gui::PANEL_JPEG_SIZE; ++i)
    if (b[i] == 0xFF && b[i + 1] == second) return true;
  return false;
}

// Brightest pixel of the ring between radii r0 and r1 around (cx, cy): outside the polished skirt, where only
// the printed scale is bright.
double ringMaxLuma(const Decoded& d, double cx, double cy, double r0, double r1) {
  double m = 0;
  for (int y = int(cy - r1); y <= int(cy + r1); ++y)
    for (int x = int(cx - r1); x <= int(cx + r1); ++x) {
      const double r = std::hypot(x - cx, y - cy);
      if (r >= r0 && r <= r1) m = std::max(m, d.luma(x, y));
    }
  return m;
}

// Ink of the printed legends is near white; the bare metal never gets this bright.
constexpr double INK_LUMA = 150;

TEST(PanelPicture, EmbeddedJpegIsBaselineRgbAtPanelSize) {
  ASSERT_GT(r318gui::PANEL_JPEG_SIZE, 1000u);
  EXPECT_EQ(r318gui::PANEL_JPEG[0], 0xFF);
  EXPECT_EQ(r318gui::PANEL_JPEG[1], 0xD8);
  EXPECT_TRUE(hasMarker(0xC0)) << "no baseline frame header";
  EXPECT_FALSE(hasMarker(0xC2)) << "progressive frame header";
  const Decoded& d = picture();
  ASSERT_FALSE(d.rgb.empty()) << stbi_failure_reason();
  EXPECT_EQ(d.width, 1800);
  EXPECT_EQ(d.height, 260);
  EXPECT_EQ(d.components, 3);
}

TEST(PanelPicture, BuildEmbedsExactlyWhatTheGeneratorDraws) {
  // Two renders must agree byte for byte, and with the picture compiled in: a build that drew anything else
  // (noise from the clock, uninitialised memory, a stale picture) fails here.
  auto render = [] {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> s(renderPanel(), cairo_surface_destroy);
    return encodeJpeg(s.get(), PANEL_JPEG_QUALITY);
  };
  const std::vector<unsigned char> first = render();
  const std::vector<unsigned char> second = render();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  const std::vector<unsigned char> embedded(r318gui::PANEL_JPEG, r318gui::PANEL_JPEG + r318gui::PANEL_JPEG_SIZE);
  EXPECT_EQ(first, embedded);
}

TEST(PanelPicture, KnobCapsAreDarkWhereTheEditorSweepsItsPointer) {
  // The editor strokes a near-white pointer from 0.25 r to 0.92 r at any angle: the cap under it must be dark
  // all round, or the pointer is lost at some positions.
  const Decoded& d = picture();
  ASSERT_FALSE(d.rgb.empty());
  for (const KnobArt& k : KNOBS) {
    double brightest = 0;
    for (int a = 0; a < 360; a += 5)
      for (double r = 0.25 * KNOB_R; r <= 0.92 * KNOB_R; r += 1) {
        const double rad = a * 3.14159265358979 / 180;
        const int x = int(std::lround(k.x + r * std::sin(rad)));
        const int y = int(std::lround(KNOB_Y - r * std::cos(rad)));
        brightest = std::max(brightest, d.luma(x, y));
      }
    EXPECT_LT(brightest, 110) << k.legend << " at x " << k.x;
  }
}

TEST(PanelPicture, LegendsAndOpeningsSitWhereTheControlsAre) {
  const Decoded& d = picture();
  ASSERT_FALSE(d.rgb.empty());
  for (const KnobArt& k : KNOBS) {
    const int x = int(k.x);
    EXPECT_GT(d.maxLuma(x - 40, 66, x + 40, 80), INK_LUMA) << "name above " << k.legend;
    EXPECT_GT(ringMaxLuma(d, k.x, KNOB_Y, 37, 56), INK_LUMA) << "scale around " << k.legend;
  }
  for (double jx : JACK_X) {
    EXPECT_GT(d.maxLuma(int(jx) - 20, 98, int(jx) + 20, 109), INK_LUMA) << "HIGH / LOW at " << jx;
    EXPECT_LT(d.maxLuma(int(jx) - 4, int(JACK_Y) - 4, int(jx) + 4, int(JACK_Y) + 4), 40) << "jack bore";
  }
  EXPECT_GT(d.maxLuma(520, 124, 560, 136), INK_LUMA) << "A / B legend";
}

TEST(PanelPicture, SmallPrintReadsAtTheEditorsDefaultWidth) {
  // The smallest print (the HIGH / LOW legends at the jacks) measured in the picture: its capitals must stand
  // at least 7 screen pixels tall at the width the editor opens with.
  const Decoded& d = picture();
  ASSERT_FALSE(d.rgb.empty());
  for (double jx : JACK_X) {
    int top = HEIGHT, bottom = -1;
    for (int y = 94; y <= 112; ++y)  // below the bracket that joins the sockets
      if (d.maxLuma(int(jx) - 20, y, int(jx) + 20, y) > INK_LUMA) top = std::min(top, y), bottom = std::max(bottom, y);
    ASSERT_GE(bottom, top) << "no legend at " << jx;
    EXPECT_GE((bottom - top + 1) * r318gui::DEFAULT_WIDTH / r318gui::DESIGN_WIDTH, 7.0) << "legend at " << jx;
  }
}

// Horizontal extent [left, right] of the ink of one knob's printed scale alone, across the knob's height.
std::pair<int, int> scaleInkExtent(const KnobArt& knob) {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> s(
      cairo_image_surface_create(CAIRO_FORMAT_A8, WIDTH, HEIGHT), cairo_surface_destroy);
  cairo_t* cr = cairo_create(s.get());
  drawKnobScale(cr, knob);
  cairo_destroy(cr);
  cairo_surface_flush(s.get());
  const unsigned char* a = cairo_image_surface_get_data(s.get());
  const int stride = cairo_image_surface_get_stride(s.get());
  int left = WIDTH, right = -1;
  for (int y = int(KNOB_Y) - 30; y <= int(KNOB_Y) + 30; ++y)
    for (int x = 0; x < WIDTH; ++x)
      if (a[y * stride + x] > 64) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  return {left, right};
}

TEST(PanelPicture, ScalesOfNeighbouringKnobsKeepApart) {
  // Knobs stand about 104 apart: the right-hand numbers of one scale and the left-hand ones of the next must
  // leave clear metal between them, or "8" and "2" read as "82".
  for (int k = 0; k + 1 < N_KNOBS; ++k) {
    const int rightOfThis = scaleInkExtent(KNOBS[k]).second;
    const int leftOfNext = scaleInkExtent(KNOBS[k + 1]).first;
    EXPECT_GE(leftOfNext - rightOfThis, 5) << "between " << KNOBS[k].legend << " and " << KNOBS[k + 1].legend;
  }
}

TEST(PanelPicture, PullLegendsStayInsideTheBadgeThatCoversThem) {
  // When a knob is pulled the editor paints a badge over the pull box; the printed legend must be there and
  // nothing of it may show around a lit badge.
  const Decoded& d = picture();
  ASSERT_FALSE(d.rgb.empty());
  const int w = int(PULL_HALF_WIDTH), top = int(PULL_TOP), bottom = int(PULL_BOTTOM);
  for (const KnobArt& k : KNOBS) {
    const int x = int(k.x);
    const double inside = d.maxLuma(x - w + 6, top + 3, x + w - 6, bottom - 3);
    const double around = std::max(
        {d.maxLuma(x - w - 6, top - 4, x - w - 2, bottom + 2), d.maxLuma(x + w + 2, top - 4, x + w + 6, bottom + 2),
         d.maxLuma(x - w - 6, top - 4, x + w + 6, top - 2), d.maxLuma(x - w - 6, bottom + 2, x + w + 6, bottom + 4)});
    if (k.pull)
      EXPECT_GT(inside, INK_LUMA) << k.pull << " above " << k.legend;
    else
      EXPECT_LT(inside, INK_LUMA) << "no pull switch on " << k.legend;
    EXPECT_LT(around, INK_LUMA) << "ink outside the badge of " << k.legend;
  }
}

int runGenerator(const std::string& args) {
  const std::string cmd = std::string(PANELART_EXE) + " " + args + " 2>/dev/null";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<unsigned char> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder for one test's files.
std::filesystem::path scratchDir(const char* name) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(PanelArtCommand, RefusesBadArgumentsAndUnwritableOutputs) {
  const std::filesystem::path dir = scratchDir("panelart_cli_refuses");
  const std::string ok = (dir / "ok.jpg").string();
  const struct {
    std::string args;
    int exitCode;
  } cases[] = {
      {"", 2},                                          // no output named
      {ok + " --source", 2},                            // option without its value
      {ok + " --quality 50", 2},                        // unknown option
      {ok + " second.jpg", 2},                          // two outputs
      {"/nonexistent-dir/panel.jpg", 1},                // JPEG cannot be written
      {ok + " --source /nonexistent-dir/panel.cpp", 1}  // source cannot be written
  };
  for (const auto& c : cases) EXPECT_EQ(runGenerator(c.args), c.exitCode) << "r318panelart " << c.args;
}

TEST(PanelArtCommand, WritesTheJpegTheSourceAndAPreview) {
  const std::filesystem::path dir = scratchDir("panelart_cli_writes");
  const auto jpg = dir / "panel.jpg", cpp = dir / "panel.cpp", png = dir / "panel.png";
  ASSERT_EQ(runGenerator(jpg.string() + " --source " + cpp.string() + " --png " + png.string()), 0);
  const std::vector<unsigned char> embedded(r318gui::PANEL_JPEG, r318gui::PANEL_JPEG + r318gui::PANEL_JPEG_SIZE);
  EXPECT_EQ(readFile(jpg), embedded);
  const std::vector<unsigned char> src = readFile(cpp);
  const std::string text(src.begin(), src.end());
  EXPECT_NE(text.find("const unsigned char PANEL_JPEG[] = {\n255,216,"), std::string::npos);
  EXPECT_NE(text.find("PANEL_JPEG_SIZE = sizeof PANEL_JPEG;"), std::string::npos);
  const std::vector<unsigned char> preview = readFile(png);
  ASSERT_GT(preview.size(), 8u);
  EXPECT_EQ(std::string(preview.begin() + 1, preview.begin() + 4), "PNG");
}

// Releases the font caches that cairo and fontconfig keep for the whole process, so that a leak checker sees
// only what the code under test leaves behind.
class FontCaches : public ::testing::Environment {
 public:
  void TearDown() override {
    cairo_debug_reset_static_data();
    FcFini();
  }
};
const auto* const FONT_CACHES = ::testing::AddGlobalTestEnvironment(new FontCaches);

}  // namespace
