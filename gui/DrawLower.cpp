// The control strip below the panel, in lower units: version and status, option levers, drive meters, the
// three level knobs and the input-reference line; the widget row and the plot follow underneath.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gui/Gui.h"
#include "gui/Paint.h"
#include "gui/Texts.h"
#include "gui/Toggle.h"

namespace r318gui {

namespace {

constexpr Rgb GREEN{62, 194, 90};
constexpr Rgb AMBER{232, 178, 60};

int threeWay(double v) { return static_cast<int>(std::clamp(std::lround(v), 0L, 2L)); }

// Full scale, the nominal mark and the start of amber of each drive meter row.
struct MeterRow {
  double fullScale, mark, amber;
};
constexpr MeterRow METERS[N_METERS] = {{1.5, 1.0, 0.7}, {1.5, 1.0, 0.7}, {1.5, 1.0, 0.7},
                                       {1.5, 1.0, 0.7}, {1.5, 1.0, 0.7}, {125, 100, 70}};
constexpr int POWER_ROW = N_METERS - 1;

bool rowActive(int row, bool channelB) {
  if (row == 1) return !channelB;
  if (row == 2 || row == 3) return channelB;
  return true;
}

bool isRed(int row, double v) { return row == POWER_ROW ? v > 100 : v >= 1.0; }

}  // namespace

void Gui::drawLower(cairo_t* cr, const Snapshot& p) {
  const double t = lowerScale(width);
  cairo_save(cr);
  cairo_translate(cr, 0, PANEL_HEIGHT * panelScale(width));
  cairo_scale(cr, t, t);
  fillRect(cr, 0, 0, LOWER_WIDTH, PLOT_TOP, {25, 27, 31});
  fillRect(cr, 0, 0, 1200, 1, {42, 45, 51});

  text(cr, "PLUGIN VERSION 1.16", 16, 20, Align::Left, {12}, {108, 112, 121});
  const std::string status = readStatus ? readStatus() : std::string();
  text(cr, status.c_str(), 1184, 20, Align::Right, {12}, {141, 145, 154});

  static constexpr const char* ON_OFF[] = {"ON", "OFF"};
  static constexpr const char* FACTORS[] = {"1x", "2x", "4x"};
  static constexpr const char* CLIP[] = {"CLIP", "LINEAR"};
  static constexpr const char* TAPERS[] = {"LOG 15 %", "LOG 10 %", "LINEAR"};
  const int os = threeWay(p.v[pid::OVERSAMPLING]);
  const bool clip = p.v[pid::POWER_AMP] > 0.5;
  toggle(cr, 60, p.v[pid::SPEAKER] > 0.5 ? 0 : 1, "SPEAKER", ON_OFF, "G12T-75, open");
  toggle(cr, 178, os, "OVERSAMPLING", FACTORS, osShown != os ? "switching ..." : "against aliasing");
  toggle(cr, 296, clip ? 0 : 1, "POWER AMP", CLIP, clip ? "100 W, 4 ohm" : "no limit");
  toggle(cr, 414, threeWay(p.v[pid::TAPER]), "POT TAPER", TAPERS, "vol, tone, Q");

  drawMeters(cr, p);
  drawOutputMeter(cr);
  drawLowerKnobs(cr, p);
  drawReferenceLine(cr, p);
  drawPresetRow(cr);

  cairo_save(cr);
  cairo_translate(cr, 0, PLOT_TOP);
  schedulePlot();
  drawPlot(cr, p);
  cairo_restore(cr);
  drawPresetMenu(cr);
  cairo_restore(cr);
}

void Gui::drawMeters(cairo_t* cr, const Snapshot& p) {
  const bool channelB = p.v[pid::CHANNEL] > 0.5;
  text(cr, "DRIVE", 548, 30, Align::Left, {13, Weight::Bold}, TEXT_BRIGHT);
  for (int i = 0; i < N_METERS; ++i) {
    const MeterRow& row = METERS[i];
    const double y = METER_Y0 + METER_PITCH * i;
    const bool active = rowActive(i, channelB);
    text(cr, METER_LABEL[i], METER_X0, y + 11, Align::Left, {11.5}, active ? TEXT_LABEL : TEXT_DIM);
    fillRect(cr, 655, y, 120, 13, {15, 17, 20});
    cairo_rectangle(cr, 655.5, y + 0.5, 119, 12);
    setRgb(cr, {46, 49, 56});
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);

    const double v = drive[i];
    const double f = std::min(v / row.fullScale, 1.0);
    const bool red = isRed(i, v);
    if (processing && active) fillRect(cr, 656, y + 1, 118 * f, 11, red ? WARNING_RED : v > row.amber ? AMBER : GREEN);
    fillRect(cr, 656 + 118 * (row.mark / row.fullScale) - 0.5, y, 1, 13, {255, 255, 255}, 0.45);

    char value[32];
    meterText(i, v, value, sizeof value);
    if (!active)
      text(cr, "-", 783, y + 11, Align::Left, {11.5}, TEXT_DIM);
    else if (!processing)
      text(cr, "-", 783, y + 11, Align::Left, {11.5}, TEXT_VALUE);
    else
      text(cr, value, 783, y + 11, Align::Left, {11.5}, red ? Rgb{255, 179, 168} : TEXT_VALUE);
  }
}

void Gui::drawOutputMeter(cairo_t* cr) {
  const bool clip = output.clipLit();
  roundedRect(cr, CLIP_X0, CLIP_Y0, CLIP_X1, CLIP_Y1, 3);
  setRgb(cr, clip ? WARNING_RED : Rgb{58, 24, 22});
  cairo_fill(cr);
  text(cr, "CLIP", (CLIP_X0 + CLIP_X1) / 2, CLIP_Y1 - 3, Align::Centre, {10, Weight::Bold},
       clip ? Rgb{20, 10, 8} : Rgb{128, 70, 64});

  const double height = OUT_METER_BOTTOM - OUT_METER_TOP;
  auto yOf = [&](double v) { return OUT_METER_BOTTOM - height * OutputMeter::scaleOf(v); };
  fillRect(cr, OUT_METER_X0, OUT_METER_TOP, OUT_METER_X1 - OUT_METER_X0, height, {15, 17, 20});
  cairo_rectangle(cr, OUT_METER_X0 + 0.5, OUT_METER_TOP + 0.5, OUT_METER_X1 - OUT_METER_X0 - 1, height - 1);
  setRgb(cr, {46, 49, 56});
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  if (processing && OutputMeter::scaleOf(output.level) > 0) {
    const double top = std::min(yOf(output.level), OUT_METER_BOTTOM - 1);
    const Rgb colour = output.level > 1.0 ? WARNING_RED : output.level > 0.5 ? AMBER : GREEN;
    fillRect(cr, OUT_METER_X0 + 1, top, OUT_METER_X1 - OUT_METER_X0 - 2, OUT_METER_BOTTOM - 1 - top, colour);
    if (output.held > 0)
      fillRect(cr, OUT_METER_X0 + 1, yOf(output.held) - 1, OUT_METER_X1 - OUT_METER_X0 - 2, 2, TEXT_BRIGHT);
  }
  static constexpr double MARKS_DB[] = {0, -12, -24, -48};
  static constexpr const char* MARKS[] = {"0", "-12", "-24", "-48"};
  for (int i = 0; i < 4; ++i) {
    const double y = yOf(std::pow(10.0, MARKS_DB[i] / 20));
    fillRect(cr, OUT_METER_X1, y - 0.5, 3, 1, TEXT_LABEL);
    text(cr, MARKS[i], OUT_METER_X1 + 5, y + 3.5, Align::Left, {10}, i == 0 ? TEXT_VALUE : TEXT_LABEL);
  }
  char value[24];
  outputPeakText(processing, output.held, value, sizeof value);
  text(cr, value, (CLIP_X0 + CLIP_X1) / 2, 142, Align::Centre, {11}, TEXT_VALUE);
}

void Gui::drawLowerKnobs(cairo_t* cr, const Snapshot& p) {
  const double level = p.v[pid::INSTRUMENT];
  const double gain = p.v[pid::OUTPUT];
  const double tank = p.v[pid::TANK];
  const double fraction[3] = {level >= 5000 ? 1.0 : std::log(std::max(level, 1.0)) / std::log(5000.0), (gain + 36) / 60,
                              tank / 10};
  char value[3][64];
  for (int j = 0; j < 3; ++j) lowerKnobText(j, level, gain, tank, value[j], sizeof value[j]);
  static constexpr const char* NAMES[3] = {"INPUT", "OUTPUT", "REVERB TANK"};

  for (int j = 0; j < 3; ++j) {
    const double x = KN_X[j];
    const double y = LOWER_KNOB_Y;
    fillCircle(cr, x, y, 22, {12, 12, 12});
    strokeCircle(cr, x, y, 22, {69, 71, 76}, 1.5);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, (300 * fraction[j] - 150) * M_PI / 180);
    cairo_move_to(cr, 0, -6);
    cairo_line_to(cr, 0, -19);
    cairo_set_line_width(cr, 4);
    setRgb(cr, {242, 242, 238});
    cairo_stroke(cr);
    cairo_restore(cr);
    if (draggedKnob == ID_INPUT + j || hover == ID_INPUT + j) strokeCircle(cr, x, y, 28, HIGHLIGHT, 3);
    text(cr, NAMES[j], x, 114, Align::Centre, {13, Weight::Bold}, TEXT_BRIGHT);
    text(cr, value[j], x, 131, Align::Centre, {12}, TEXT_VALUE);
  }
}

void Gui::drawReferenceLine(cairo_t* cr, const Snapshot& p) {
  char line[96];
  referenceText(p.v[pid::INPUT_REF] > 0.5, peakDb, line, sizeof line);
  text(cr, line, REFERENCE_X, 148, Align::Centre, {11}, TEXT_LABEL);
}

}  // namespace r318gui
