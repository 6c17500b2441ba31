// The panel layer of a frame: the picture with the moving parts drawn over it, in panel units.
#include <cmath>

#include "gui/Gui.h"
#include "gui/Paint.h"

namespace r318gui {

namespace {

constexpr Rgb POINTER{242, 242, 242};
constexpr Rgb BADGE{255, 217, 138};

double knobPosition(int param, double value) { return param == pid::EQ_LEVEL ? value + 5 : value; }

bool isFat(int pull) { return pull == 4 || pull == 12; }

}  // namespace

void Gui::drawTo(cairo_t* cr) {
  Snapshot p;
  for (int i = 0; i < N_PARAMS; ++i) p.v[i] = getParam ? getParam(i) : 0.0;
  const double s = panelScale(width);

  cairo_save(cr);
  cairo_set_source_rgb(cr, 10 / 255.0, 10 / 255.0, 10 / 255.0);
  cairo_paint(cr);
  drawPanelCache(cr, s);

  cairo_save(cr);
  cairo_scale(cr, s, s);
  drawJack(cr, p);
  drawChannelSwitch(cr, p);
  for (int k = 0; k < N_KNOBS; ++k) drawKnob(cr, p, k);
  cairo_restore(cr);

  drawLower(cr, p);
  cairo_restore(cr);
}

void Gui::drawPanelCache(cairo_t* cr, double s) {
  if (!panel) {
    // Without the picture the moving parts still sit on a plain panel.
    fillRect(cr, 0, 0, DESIGN_WIDTH * s, PANEL_HEIGHT * s, {28, 29, 32});
    return;
  }
  if (!panelCache || panelCacheScale != s) {
    if (panelCache) cairo_surface_destroy(panelCache);
    panelCache = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(DESIGN_WIDTH * s)),
                                            static_cast<int>(std::ceil(PANEL_HEIGHT * s)));
    cairo_t* pc = cairo_create(panelCache);
    cairo_scale(pc, s, s);
    cairo_set_source_surface(pc, panel, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(pc), CAIRO_FILTER_BEST);
    cairo_rectangle(pc, 0, 0, DESIGN_WIDTH, PANEL_HEIGHT);
    cairo_fill(pc);
    cairo_destroy(pc);
    panelCacheScale = s;
  }
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, DESIGN_WIDTH * s, PANEL_HEIGHT * s);
  cairo_clip(cr);
  cairo_set_source_surface(cr, panelCache, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

void Gui::drawJack(cairo_t* cr, const Snapshot& p) {
  double x = p.v[pid::JACK] <= 0.5 ? JACK_X[0] : JACK_X[1];
  fillCircle(cr, x, JACK_Y, 7.98, {32, 32, 32});
  strokeCircle(cr, x, JACK_Y, 7.98, {138, 138, 138}, 1.5);
  if (hover == ID_JACK_HIGH) strokeCircle(cr, JACK_X[0], JACK_Y, 25, HIGHLIGHT, 3);
  if (hover == ID_JACK_LOW) strokeCircle(cr, JACK_X[1], JACK_Y, 25, HIGHLIGHT, 3);
}

void Gui::drawChannelSwitch(cairo_t* cr, const Snapshot& p) {
  const bool b = p.v[pid::CHANNEL] > 0.5;
  fillRect(cr, 529, 89, 22, 22, b ? Rgb{58, 60, 64} : Rgb{90, 93, 98});
  cairo_rectangle(cr, 530, 90, 20, 20);
  setRgb(cr, b ? Rgb{28, 29, 32} : Rgb{138, 141, 147});
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);

  const double lampX = (LAMP_X0 + LAMP_X1) / 2, lampY = (LAMP_Y0 + LAMP_Y1) / 2;
  fillRect(cr, LAMP_X0, LAMP_Y0, LAMP_X1 - LAMP_X0, LAMP_Y1 - LAMP_Y0, b ? Rgb{255, 59, 42} : Rgb{62, 194, 90});
  cairo_pattern_t* glow = cairo_pattern_create_radial(lampX, lampY, 3, lampX, lampY, 20);
  if (b)
    cairo_pattern_add_color_stop_rgba(glow, 0, 1.0, 0.3, 0.2, 0.45);
  else
    cairo_pattern_add_color_stop_rgba(glow, 0, 0.3, 0.9, 0.2, 0.45);
  cairo_pattern_add_color_stop_rgba(glow, 1, 1.0, 0.3, 0.2, 0);
  cairo_new_sub_path(cr);
  cairo_arc(cr, lampX, lampY, 20, 0, 2 * M_PI);
  cairo_set_source(cr, glow);
  cairo_fill(cr);
  cairo_pattern_destroy(glow);

  text(cr, b ? "B" : "A", lampX, LAMP_Y1 - 2.5, Align::Centre, {14, Weight::Bold}, {16, 16, 16});
  if (hover == ID_CHANNEL) {
    cairo_rectangle(cr, 524, 84, 32, 32);
    setRgb(cr, HIGHLIGHT);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
  }
}

void Gui::drawKnob(cairo_t* cr, const Snapshot& p, int k) {
  const auto [x, y, r] = R318KNOB[k];
  const int param = KPARAM[k];
  const int pull = KPULL[k];
  if (pull >= 0 && p.v[pull] > 0.5) {
    strokeCircle(cr, x, y, r - 2, {232, 226, 207}, 5);
    roundedRect(cr, x - PULL_HALF_WIDTH, PULL_TOP, x + PULL_HALF_WIDTH, PULL_BOTTOM, 3);
    setRgb(cr, BADGE);
    cairo_fill(cr);
    text(cr, isFat(pull) ? "PULL FAT" : "PULL BRIGHT", x, PULL_BASELINE, Align::Centre, {PULL_FONT, Weight::Bold},
         {17, 17, 17});
  }
  double position = 0;
  Rgb pointer = POINTER;
  if (param < 0) {
    fillCircle(cr, x, y, r + 2, {10, 10, 10}, 0.55);
    pointer = {106, 106, 106};
  } else if (getParam) {
    position = knobPosition(param, getParam(param));  // read afresh: the latest value, even mid-frame
  }
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, (30 * position - 150) * M_PI / 180);
  cairo_move_to(cr, 0, -0.25 * r);
  cairo_line_to(cr, 0, -0.92 * r);
  cairo_set_line_width(cr, 4);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  setRgb(cr, pointer);
  cairo_stroke(cr);
  cairo_restore(cr);

  if (draggedKnob == k || hover == k) strokeCircle(cr, x, y, 1.1 * r, HIGHLIGHT, 3);
  if (hover == ID_PULL + k && pull >= 0) {
    roundedRect(cr, x - PULL_HALF_WIDTH - 2, PULL_TOP - 2, x + PULL_HALF_WIDTH + 2, PULL_BOTTOM + 2, 4);
    setRgb(cr, HIGHLIGHT);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  }
}

}  // namespace r318gui
