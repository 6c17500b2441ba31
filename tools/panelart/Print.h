#pragma once
// Printing that belongs to no single control: the section headings and the line of fine print along the bottom.
#include <cairo.h>

namespace panelart {

void drawSectionHeadings(cairo_t* cr);
void drawFinePrint(cairo_t* cr);

}  // namespace panelart
