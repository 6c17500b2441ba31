#include "tools/panelart/Knob.h"

#include "tools/panelart/Ink.h"
#include "tools/panelart/Shapes.h"

#include <cmath>
#include <numbers>

namespace panelart {

namespace {

constexpr double SKIRT_R = 35;
constexpr double TICK_IN = 37.5;
constexpr double TICK_MAJOR_OUT = 41;
constexpr double TICK_MINOR_OUT = 39.5;
// Labels keep this distance from the centre with the nearest point of their box. Knobs stand only 104 apart, so
// the "8" of one and the "2" of the next must hug their own scales.
constexpr double LABEL_CLEARANCE = 44.5;

constexpr double rad(double deg) { return deg * std::numbers::pi / 180; }

// Point at radius r and panel angle a (degrees, 0 up, clockwise) around (x, y).
struct Pt {
    double x, y;
};
Pt polar(double x, double y, double r, double deg) {
    return {x + r * std::sin(rad(deg)), y - r * std::cos(rad(deg))};
}

void tick(cairo_t* cr, double x, double y, double p, double outer, double width) {
    const Pt a = polar(x, y, TICK_IN, knobAngleDeg(p));
    const Pt b = polar(x, y, outer, knobAngleDeg(p));
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// Centre distance that puts a w x h box just outside the clearance circle in the direction deg.
double boxDistance(double w, double h, double deg) {
    return LABEL_CLEARANCE + w / 2 * std::abs(std::sin(rad(deg))) + h / 2 * std::abs(std::cos(rad(deg)));
}

void label(cairo_t* cr, double x, double y, double p, const char* text) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    const double deg = knobAngleDeg(p);
    const Pt at = polar(x, y, boxDistance(e.width, e.height, deg), deg);
    textAround(cr, text, at.x, at.y);
}

void ticksEveryHalf(cairo_t* cr, double x, double y) {
    for (int i = 0; i <= 20; ++i) {
        const bool major = i % 2 == 0;
        tick(cr, x, y, i / 2.0, major ? TICK_MAJOR_OUT : TICK_MINOR_OUT, major ? 1.3 : 0.8);
    }
}

// A small response curve: a bell of the given width around (cx, cy), as printed at the ends of the Q scale.
void bellSymbol(cairo_t* cr, double cx, double cy, double halfWidth, double sharpness) {
    const double h = 7;
    for (int i = 0; i <= 24; ++i) {
        const double u = -1 + i / 12.0;
        const double v = std::exp(-sharpness * u * u);
        const double px = cx + u * halfWidth;
        const double py = cy + h / 2 - h * v;
        if (i == 0)
            cairo_move_to(cr, px, py);
        else
            cairo_line_to(cr, px, py);
    }
    cairo_set_line_width(cr, 1.2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void scaleZeroToTen(cairo_t* cr, double x, double y) {
    setFont(cr, 8.5, Weight::Bold);
    static const char* const NUM[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    for (int p = 0; p <= 10; ++p) label(cr, x, y, p, NUM[p]);
}

void scaleLevel(cairo_t* cr, double x, double y) {
    setFont(cr, 8, Weight::Bold);
    static const char* const NUM[] = {"\u22125", "\u22124", "\u22123", "\u22122", "\u22121", "0",
                                      "+1",      "+2",      "+3",      "+4",      "+5"};
    for (int p = 0; p <= 10; ++p) label(cr, x, y, p, NUM[p]);
}

void scaleQ(cairo_t* cr, double x, double y) {
    constexpr double W = 18, H = 7;
    const Pt broad = polar(x, y, boxDistance(W, H, knobAngleDeg(0)), knobAngleDeg(0));
    const Pt narrow = polar(x, y, boxDistance(W, H, knobAngleDeg(10)), knobAngleDeg(10));
    bellSymbol(cr, broad.x, broad.y, W / 2, 1.6);
    bellSymbol(cr, narrow.x, narrow.y, W / 2, 14);
}

void scaleFrequency(cairo_t* cr, double x, double y) {
    setFont(cr, 8, Weight::Bold);
    // The sweep's break points: 100 Hz at 0, 200 at 2.8, 500 at 5, 1 kHz at 7.2, 5 kHz at 10.
    label(cr, x, y, 0, "100");
    label(cr, x, y, 2.8, "200");
    label(cr, x, y, 5, "500");
    label(cr, x, y, 7.2, "1K");
    label(cr, x, y, 10, "5K");
    setFont(cr, 8, Weight::Normal);
    textCentred(cr, "Hz", x, y + 47);
}

// The lit edge of the skirt comes from the upper left; the spun finish shows as two bright sectors that face the
// light and two dim ones across.
double spunShade(double deg) {
    const double a = rad(deg - 35);
    return 0.56 + 0.20 * std::cos(2 * a) + 0.10 * std::cos(a) + 0.04 * std::cos(6 * a);
}

void shadow(cairo_t* cr, double x, double y) {
    cairo_pattern_t* g = cairo_pattern_create_radial(x + 2.5, y + 4.5, SKIRT_R - 3, x + 2.5, y + 4.5, SKIRT_R + 8);
    cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, 0.65);
    cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0);
    cairo_set_source(cr, g);
    cairo_arc(cr, x + 2.5, y + 4.5, SKIRT_R + 8, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

void skirt(cairo_t* cr, double x, double y) {
    cairo_save(cr);
    cairo_arc(cr, x, y, SKIRT_R, 0, 2 * std::numbers::pi);
    cairo_clip(cr);
    // Sectors drawn without anti-aliasing inside an anti-aliased clip: no seams between them.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    constexpr int N = 180;
    for (int i = 0; i < N; ++i) {
        const double a0 = 360.0 * i / N, a1 = 360.0 * (i + 1.5) / N;
        const double v = spunShade(a0 + 1);
        cairo_set_source_rgb(cr, v * 0.93, v * 0.94, v * 0.97);
        const Pt p0 = polar(x, y, SKIRT_R + 2, a0), p1 = polar(x, y, SKIRT_R + 2, a1);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, p0.x, p0.y);
        cairo_line_to(cr, p1.x, p1.y);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    // Fine concentric turning marks.
    for (double r = KNOB_R + 0.8; r < SKIRT_R; r += 1.1) {
        cairo_arc(cr, x, y, r, 0, 2 * std::numbers::pi);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.10);
        cairo_set_line_width(cr, 0.4);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
    // Chamfered outer edge: bright at the top left, dark at the bottom right.
    cairo_pattern_t* edge = cairo_pattern_create_linear(x - SKIRT_R, y - SKIRT_R, x + SKIRT_R, y + SKIRT_R);
    cairo_pattern_add_color_stop_rgba(edge, 0, 1, 1, 1, 0.55);
    cairo_pattern_add_color_stop_rgba(edge, 0.5, 0.5, 0.5, 0.5, 0.2);
    cairo_pattern_add_color_stop_rgba(edge, 1, 0, 0, 0, 0.7);
    cairo_set_source(cr, edge);
    cairo_arc(cr, x, y, SKIRT_R - 0.6, 0, 2 * std::numbers::pi);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_pattern_destroy(edge);
}

void cap(cairo_t* cr, double x, double y) {
    // Shadow the cap casts on the skirt.
    cairo_pattern_t* drop = cairo_pattern_create_radial(x + 1.5, y + 2.5, KNOB_R - 2, x + 1.5, y + 2.5, KNOB_R + 3);
    cairo_pattern_add_color_stop_rgba(drop, 0, 0, 0, 0, 0.6);
    cairo_pattern_add_color_stop_rgba(drop, 1, 0, 0, 0, 0);
    cairo_set_source(cr, drop);
    cairo_arc(cr, x + 1.5, y + 2.5, KNOB_R + 3, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_pattern_destroy(drop);

    // Knurled side.
    cairo_set_source_rgb(cr, 0.055, 0.055, 0.06);
    cairo_arc(cr, x, y, KNOB_R, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    constexpr int RIDGES = 72;
    cairo_set_line_width(cr, 1.1);
    for (int i = 0; i < RIDGES; ++i) {
        const double deg = 360.0 * i / RIDGES;
        const double lit = 0.5 + 0.5 * std::cos(rad(deg + 45));
        const Pt a = polar(x, y, KNOB_R - 3.2, deg), b = polar(x, y, KNOB_R - 0.6, deg);
        cairo_set_source_rgba(cr, 0.55, 0.56, 0.58, 0.10 + 0.35 * lit);
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
        cairo_stroke(cr);
    }
    // Top face: satin black, lighter towards the upper left.
    constexpr double FACE_R = KNOB_R - 3.6;
    cairo_pattern_t* face = cairo_pattern_create_radial(x - 9, y - 11, 2, x, y, FACE_R + 6);
    cairo_pattern_add_color_stop_rgb(face, 0, 0.25, 0.25, 0.27);
    cairo_pattern_add_color_stop_rgb(face, 0.55, 0.105, 0.105, 0.115);
    cairo_pattern_add_color_stop_rgb(face, 1, 0.04, 0.04, 0.045);
    cairo_set_source(cr, face);
    cairo_arc(cr, x, y, FACE_R, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_pattern_destroy(face);
    // Bevel between face and knurl.
    cairo_pattern_t* bevel = cairo_pattern_create_linear(x - FACE_R, y - FACE_R, x + FACE_R, y + FACE_R);
    cairo_pattern_add_color_stop_rgba(bevel, 0, 1, 1, 1, 0.35);
    cairo_pattern_add_color_stop_rgba(bevel, 1, 1, 1, 1, 0.03);
    cairo_set_source(cr, bevel);
    cairo_arc(cr, x, y, FACE_R, 0, 2 * std::numbers::pi);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    cairo_pattern_destroy(bevel);
    // Outer rim of the cap.
    cairo_arc(cr, x, y, KNOB_R - 0.4, 0, 2 * std::numbers::pi);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.8);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
}

}  // namespace

void drawKnobScale(cairo_t* cr, const KnobArt& knob) {
    const double x = knob.x, y = KNOB_Y;
    setColour(cr, INK);
    ticksEveryHalf(cr, x, y);
    switch (knob.scale) {
    case Scale::ZeroToTen: scaleZeroToTen(cr, x, y); break;
    case Scale::PlusMinusFive: scaleLevel(cr, x, y); break;
    case Scale::QShape: scaleQ(cr, x, y); break;
    case Scale::Frequency: scaleFrequency(cr, x, y); break;
    }
}

void drawKnobLegend(cairo_t* cr, const KnobArt& knob) {
    setColour(cr, INK);
    setFont(cr, 10.5, Weight::Bold);
    textTracked(cr, knob.legend, knob.x, 77, 1.3);
    if (!knob.pull) return;
    // A printed box that the editor lights up as a badge while the knob is pulled.
    const double x0 = knob.x - PULL_HALF_WIDTH + 0.5, x1 = knob.x + PULL_HALF_WIDTH - 0.5;
    const double y0 = PULL_TOP + 0.5, y1 = PULL_BOTTOM - 0.5;
    roundedRect(cr, x0, y0, x1, y1, 2.5);
    setColour(cr, INK, 0.75);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    setColour(cr, INK);
    setFont(cr, 8, Weight::Bold);
    textTracked(cr, knob.pull, knob.x, PULL_BASELINE, 0.6);
}

void drawKnobBody(cairo_t* cr, double x, double y) {
    shadow(cr, x, y);
    skirt(cr, x, y);
    cap(cr, x, y);
}

}  // namespace panelart
