#pragma once
// The front-panel picture (1800 x 260, baseline JPEG, three components), drawn by tools/panelart at build time.

namespace r318gui {

extern const unsigned char PANEL_JPEG[];
extern const unsigned long PANEL_JPEG_SIZE;

}  // namespace r318gui
