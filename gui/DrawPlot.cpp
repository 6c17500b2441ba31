// The frequency-response area at the bottom (lower units, origin at PLOT_TOP, 1200 x PLOT_HEIGHT):
// scheduling of the curve computation, grid, axes, the two curves and the legend.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "gui/Gui.h"
#include "gui/Paint.h"
#include "gui/PlotKey.h"

namespace r318gui {

namespace {

constexpr double LN_1000 = 6.907755278982137;
constexpr double LEFT = 58, RIGHT = 1182, TOP = 36, BOTTOM = PLOT_HEIGHT - 36;
constexpr Rgb LEGEND{200, 204, 212};
constexpr Rgb CURRENT{77, 163, 255};

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double xOf(double f) { return LEFT + (RIGHT - LEFT) * std::log(f / 20) / LN_1000; }

struct Range {
  double bottom = -25, top = 15, span = 40, step = 5;
  double y(double v) const { return BOTTOM - (v - bottom) * (BOTTOM - TOP) / span; }
};

Range rangeOf(const std::vector<double>& a, const std::vector<double>& b) {
  Range r;
  if (a.empty() && b.empty()) return r;
  double lo = 1e300, hi = -1e300;
  for (const auto* c : {&a, &b})
    for (double v : *c) lo = std::min(lo, v), hi = std::max(hi, v);
  r.bottom = std::min(5 * std::floor((lo - 3) / 5), -25.0);
  r.top = std::max(5 * std::ceil((hi + 3) / 5), 15.0);
  r.span = r.top - r.bottom;
  r.step = r.span > 60 ? 10 : 5;
  return r;
}

void line(cairo_t* cr, double x0, double y0, double x1, double y1, Rgb c, double width) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  setRgb(cr, c);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

void drawGrid(cairo_t* cr, const Range& r) {
  for (double decade : {10.0, 100.0, 1000.0, 10000.0})
    for (int m = 1; m <= 9; ++m) {
      double f = decade * m;
      if (f >= 20 && f <= 20000) line(cr, xOf(f), TOP, xOf(f), BOTTOM, {35, 38, 43}, 1);
    }
  for (double v = r.bottom; v <= r.top + 1e-9; v += r.step) {
    const bool zero = std::fabs(v) < 1e-9;
    line(cr, LEFT, r.y(v), RIGHT, r.y(v), zero ? Rgb{90, 94, 102} : Rgb{42, 45, 51}, 1);
    char label[16];
    std::snprintf(label, sizeof label, zero ? "0" : "%+.0f", v);
    text(cr, label, 50, r.y(v) + 4, Align::Right, {12}, TEXT_LABEL);
  }
  static constexpr double MAJOR[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
  static constexpr const char* NAMES[] = {"20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"};
  for (int i = 0; i < 10; ++i) {
    line(cr, xOf(MAJOR[i]), TOP, xOf(MAJOR[i]), BOTTOM, {58, 62, 70}, 1);
    text(cr, NAMES[i], xOf(MAJOR[i]), BOTTOM + 17, Align::Centre, {12}, TEXT_LABEL);
  }
  text(cr, "Hz", 620, BOTTOM + 33, Align::Centre, {12}, TEXT_LABEL);
  cairo_save(cr);
  cairo_translate(cr, 18, (TOP + BOTTOM) / 2);
  cairo_rotate(cr, -M_PI / 2);
  text(cr, "dB", 0, 4, Align::Centre, {12}, TEXT_LABEL);
  cairo_restore(cr);
}

void tracePath(cairo_t* cr, const std::vector<double>& c, const Range& r) {
  auto y = [&](double v) { return std::clamp(r.y(v), TOP, BOTTOM); };
  cairo_move_to(cr, LEFT, y(c[0]));
  for (size_t i = 1; i < c.size(); ++i)
    cairo_line_to(cr, LEFT + (RIGHT - LEFT) * static_cast<double>(i) / (c.size() - 1), y(c[i]));
}

void drawLegend(cairo_t* cr, bool channelB) {
  static constexpr const char* CUR = "current setting";
  const char* REF = channelB ? "knobs at 5, level 0, channel B" : "knobs at 5, level 0, channel A";
  const double x1 = RIGHT - advance(cr, REF, {12});
  const double x0 = x1 - 44 - advance(cr, CUR, {12}) - 40;
  line(cr, x0, 18, x0 + 30, 18, CURRENT, 3);
  text(cr, CUR, x0 + 38, 22, Align::Left, {12}, LEGEND);
  const double dash[] = {8, 6};
  cairo_set_dash(cr, dash, 2, 0);
  line(cr, x1 - 38, 18, x1 - 8, 18, TEXT_MUTED, 2);
  cairo_set_dash(cr, nullptr, 0, 0);
  text(cr, REF, x1, 22, Align::Left, {12}, LEGEND);
}

}  // namespace

std::string plotKeyOf(const std::function<double(int)>& getParam) {
  char key[400];
  size_t n = 0;
  for (int i = 0; i < N_PARAMS && n < sizeof key - 1; ++i) {
    if (i == pid::POWER_AMP || i == pid::INSTRUMENT || i == pid::OUTPUT) continue;
    int w = std::snprintf(key + n, sizeof key - n, "%.4g|", getParam(i));
    n = std::min(n + static_cast<size_t>(std::max(w, 0)), sizeof key - 1);
  }
  return std::string(key, n);
}

// Curves follow the setting at most every 0.1 s; a held-back change leaves plotPending set, which keeps the
// frame signature moving so the editor repaints until the curves have caught up.
void Gui::schedulePlot() {
  if (!computeCurves || !getParam) {
    plotPending = false;
    return;
  }
  const std::string key = plotKeyOf(getParam);
  const double now = steadySeconds();
  if (key == plotKey) {
    plotPending = false;
    return;
  }
  if (now - plotTime > 0.1 || curveNow.empty()) {
    computeCurves(curveNow, curveRef);
    plotKey = key;
    plotTime = now;
  }
  plotPending = key != plotKey;
}

void Gui::drawPlot(cairo_t* cr, const Snapshot& p) {
  fillRect(cr, 0, 0, LOWER_WIDTH, PLOT_HEIGHT, {20, 22, 26});
  const bool b = p.v[pid::CHANNEL] > 0.5;
  const bool speaker = p.v[pid::SPEAKER] > 0.5;
  char title[160];
  static constexpr const char* FACTORS[] = {"1x", "2x", "4x"};
  const long factor = std::clamp(std::lround(p.v[pid::OVERSAMPLING]), 0L, 2L);
  std::snprintf(title, sizeof title, "FREQUENCY RESPONSE  (small signal at %s, channel %s, %s, re 1 kHz)",
                FACTORS[factor], b ? "B" : "A",
                speaker ? "sound pressure 2x12 G12T-75 open back" : "speaker terminals");
  // The help line of the element under the pointer takes the title row while it is wanted.
  const std::string help = helpText();
  if (help.empty())
    text(cr, title, 58, 22, Align::Left, {13, Weight::Bold}, LEGEND);
  else
    text(cr, help.c_str(), 58, 22, Align::Left, {13, Weight::Bold}, HIGHLIGHT);

  const Range r = rangeOf(curveNow, curveRef);
  drawGrid(cr, r);
  if (!curveRef.empty()) {
    const double dash[] = {8, 6};
    cairo_set_dash(cr, dash, 2, 0);
    tracePath(cr, curveRef, r);
    setRgb(cr, TEXT_MUTED);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  if (!curveNow.empty()) {
    tracePath(cr, curveNow, r);
    setRgb(cr, CURRENT);
    cairo_set_line_width(cr, 3);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  }
  drawLegend(cr, b);
}

}  // namespace r318gui
