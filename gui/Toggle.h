#pragma once
// The lever switch of the editor's option row, drawn in lower units around a lever centred at x.
#include <cairo.h>

#include <span>

namespace r318gui {

// labels holds 2 or 3 positions, top to bottom; title and caption may be null.
void toggle(cairo_t* cr, double x, int selected, const char* title, std::span<const char* const> labels,
            const char* caption);

}  // namespace r318gui
