#include "tools/panelart/Ink.h"

#include <algorithm>
#include <cstring>

namespace panelart {

void setColour(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void setFont(cairo_t* cr, double size, Weight weight) {
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL,
                         weight == Weight::Bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_font_options_t* opts = cairo_font_options_create();
  cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, opts);
  cairo_font_options_destroy(opts);
}

void textCentred(cairo_t* cr, const char* text, double x, double y) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, text, &e);
  cairo_move_to(cr, x - e.width / 2 - e.x_bearing, y);
  cairo_show_text(cr, text);
}

void textLeft(cairo_t* cr, const char* text, double x, double y) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, text, &e);
  cairo_move_to(cr, x - e.x_bearing, y);
  cairo_show_text(cr, text);
}

void textAround(cairo_t* cr, const char* text, double x, double y) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, text, &e);
  cairo_move_to(cr, x - e.width / 2 - e.x_bearing, y - e.height / 2 - e.y_bearing);
  cairo_show_text(cr, text);
}

namespace {

// Length in bytes of the UTF-8 sequence that starts with `lead`.
size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Calls f(letter, advance) for each letter (one UTF-8 sequence) of text.
template <class F>
void forEachLetter(cairo_t* cr, const char* text, F f) {
  const size_t n = std::strlen(text);
  for (size_t i = 0; i < n;) {
    const size_t len = std::min(sequenceLength(static_cast<unsigned char>(text[i])), n - i);
    char letter[5] = {};
    std::memcpy(letter, text + i, len);
    cairo_text_extents_t e;
    cairo_text_extents(cr, letter, &e);
    f(letter, e.x_advance);
    i += len;
  }
}

}  // namespace

double trackedWidth(cairo_t* cr, const char* text, double spacing) {
  double w = 0;
  int letters = 0;
  forEachLetter(cr, text, [&](const char*, double adv) {
    w += adv;
    ++letters;
  });
  return letters > 1 ? w + spacing * (letters - 1) : w;
}

void textTracked(cairo_t* cr, const char* text, double x, double y, double spacing) {
  double pen = x - trackedWidth(cr, text, spacing) / 2;
  forEachLetter(cr, text, [&](const char* letter, double adv) {
    cairo_move_to(cr, pen, y);
    cairo_show_text(cr, letter);
    pen += adv + spacing;
  });
}

}  // namespace panelart
