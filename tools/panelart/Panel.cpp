#include "tools/panelart/Panel.h"

#include "tools/panelart/Brushed.h"
#include "tools/panelart/Controls.h"
#include "tools/panelart/Hardware.h"
#include "tools/panelart/Knob.h"
#include "tools/panelart/Layout.h"
#include "tools/panelart/NamePlate.h"
#include "tools/panelart/PowerSection.h"
#include "tools/panelart/Print.h"

namespace panelart {

cairo_surface_t* renderPanel() {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, WIDTH, HEIGHT);
  paintBrushedMetal(image);
  cairo_t* cr = cairo_create(image);
  // Printing first, hardware on top of it, as the panel is assembled.
  drawPanelEdge(cr);
  drawDividers(cr);
  drawSectionHeadings(cr);
  for (const KnobArt& knob : KNOBS) {
    drawKnobScale(cr, knob);
    drawKnobLegend(cr, knob);
  }
  drawFinePrint(cr);
  drawChannelSelector(cr);
  drawInputJacks(cr);
  for (const KnobArt& knob : KNOBS) drawKnobBody(cr, knob.x, KNOB_Y);
  drawPowerSection(cr);
  drawNamePlate(cr);
  drawScrews(cr);
  cairo_destroy(cr);
  cairo_surface_flush(image);
  return image;
}

}  // namespace panelart
