#pragma once
// The editor of one plug-in instance: an X11 child window drawn with cairo. The record knows the plug-in only
// through the callables bound when it is created (read, set and gesture a value, reset the peak, the status line,
// the response curves) and the readings copied into it, so it can be drawn and driven without a host.
#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/Layout.h"
#include "gui/OutputMeter.h"

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace r318gui {

// A preset the row can load, as the plug-in lists it: the factory bank first, then the user's presets.
struct PresetEntry {
  std::string name, category;
};
struct PresetList {
  std::vector<PresetEntry> entries;
  int current = -1;  // the entry loaded last, -1 when none of them
};
// What the row shows: the loaded preset's name (empty before any) and whether a value differs from it since.
struct PresetState {
  std::string name;
  bool changed = false;
};

struct Gui {
  Display* dpy = nullptr;
  unsigned long window = 0;
  unsigned long parent = 0;
  cairo_surface_t* surface = nullptr;
  cairo_surface_t* panel = nullptr;
  int width = 0;
  int height = 0;
  std::function<double(int)> getParam;
  std::function<void(int, double)> setParam;
  std::function<std::string()> readStatus;
  std::function<void(int, bool)> gesture;
  double peakDb = -999;
  std::function<void()> resetPeak;
  double drive[6] = {};
  OutputMeter output;
  bool processing = false;
  int osShown = 0;
  // Both response curves in dB at the points of gui/PlotGrid.h, the setting's and its reference's; both
  // empty while they cannot be computed yet.
  std::function<void(std::vector<double>&, std::vector<double>&)> computeCurves;
  std::vector<double> curveNow;
  std::vector<double> curveRef;
  std::string plotKey;
  double plotTime = 0;
  bool plotPending = false;
  // The preset row (gui/PresetRow.cpp): the plug-in's list, read afresh for each step and menu, and a load of
  // one of the entries of the list read last.
  std::function<PresetList()> listPresets;
  std::function<void(int)> loadPreset;
  std::function<PresetState()> readPreset;
  // Saves the held values as a new user preset; the reason when it could not, else empty. Without it the row
  // has no Save button.
  std::function<std::string()> savePreset;
  std::string saveError;
  bool menuOpen = false;
  std::vector<PresetEntry> menuEntries;  // the list the open menu shows
  int menuCurrent = -1;
  int menuHover = -1;
  int draggedKnob = -1;
  double dragY = 0;
  double dragValue = 0;
  int hover = -1;
  bool helpVisible = false;
  double lastClickTime = 0;
  int lastClickKnob = -2;
  cairo_surface_t* panelCache = nullptr;
  double panelCacheScale = 0;
  std::string lastSignature;

  Gui() = default;
  Gui(const Gui&) = delete;
  Gui& operator=(const Gui&) = delete;
  // Frees the surfaces, the picture and the window (the display belongs to the plug-in record).
  ~Gui();

  // [main-thread] One complete frame at the current `width`.
  void drawTo(cairo_t* cr);
  // [main-thread] Draws a frame into `surface` through a group and flushes it to the server.
  void present();
  // [main-thread] A window of `w` x `h` inside `parentWindow` (the root window when 0) on `display`, with its
  // surface, replacing any earlier one; the panel picture is decoded with the first.
  void openWindow(Display* display, unsigned long parentWindow, int w, int h);
  // [main-thread] Drops the Xlib surface and the pre-scaled panel, then the window itself.
  void destroyWindow();
  // [main-thread] New size of an existing window, repainted at once; nothing without a window.
  void resize(int w, int h);
  // [main-thread] Maps the window and paints it / unmaps it.
  void show();
  void hide();
  // [main-thread] New curves are available: the next frame computes them and is painted.
  void curvesChanged();
  // [main-thread] Handles every pending event of the window, then repaints when the frame changed.
  void pump();
  // Text key of everything a frame shows.
  std::string signature() const;

  // [main-thread] One event of the editor window; true when the frame must be painted again.
  bool handle(const XEvent& event);

  // Element under a window point, or -1: knobs (panel, then lower), and pull switches, channel switch, jacks,
  // the power lamp.
  int hitKnob(double x, double y) const;
  int hitPanel(double x, double y) const;
  // Parameter of the option column under a window point, or -1.
  int hitColumn(double x, double y) const;
  // Element of the strip under a window point that only shows help: lever switch, meter row, reference line.
  int hitLower(double x, double y) const;
  bool hitReferenceLine(double x, double y) const;

  // Knob position 0..10 of element `id` and the edit that puts it at `position` (clamped, on its grid).
  double knobVal(int id) const;
  void setKnob(int id, double position);
  static int knobParam(int id);
  static double doubleClickPosition(int id);
  // Pull switch (20 + k), channel switch or jack click.
  void clickPanel(int id);
  // Lever switch step: three-position levers move by `direction` (0 steps down); two-position ones take
  // -1 as the top position, +1 as the bottom one and 0 as a toggle.
  void moveSwitch(int param, int direction);

  // Mouse handling in window pixels; `seconds` is the server's time stamp. True when the frame changed.
  bool press(int button, double x, double y, double seconds);
  bool release(int button);
  bool motion(double x, double y);
  bool leave();

  // Preset row: loads the entry `direction` (+1 next, -1 previous) steps from the loaded one, wrapping; with
  // none loaded, next takes the first and previous the last.
  void stepPreset(int direction);
  // Element of the preset row under a window point (ID_PRESET_*), or -1.
  int hitPresetRow(double x, double y) const;
  // Opens the preset menu over the plot / closes it.
  void openPresetMenu();
  void closePresetMenu();
  // Entry of the open menu under a window point, or -1.
  int hitPresetMenu(double x, double y) const;
  // A click while the menu is open: a choice loads and closes it, anywhere else closes it.
  void pressPresetMenu(double x, double y);
  // A key of the window by its X keysym; Escape closes the menu. True when the frame changed.
  bool key(unsigned long keysym);

  // The one-line help for the dragged or hovered element, empty when none is wanted.
  std::string helpText() const;

 private:
  struct LowerPoint {
    double x, y;
  };
  LowerPoint toLower(double x, double y) const;

  struct Snapshot {
    double v[N_PARAMS];
  };
  void drawPanelCache(cairo_t* cr, double s);
  void drawJack(cairo_t* cr, const Snapshot& p);
  void drawChannelSwitch(cairo_t* cr, const Snapshot& p);
  void drawKnob(cairo_t* cr, const Snapshot& p, int k);
  void drawLower(cairo_t* cr, const Snapshot& p);
  void drawMeters(cairo_t* cr, const Snapshot& p);
  void drawOutputMeter(cairo_t* cr);
  void drawLowerKnobs(cairo_t* cr, const Snapshot& p);
  void drawReferenceLine(cairo_t* cr, const Snapshot& p);
  void schedulePlot();
  void drawPlot(cairo_t* cr, const Snapshot& p);
  void drawPresetRow(cairo_t* cr);
  void drawPresetMenu(cairo_t* cr);
};

// The embedded front-panel picture as an RGB24 surface, or null when it is missing or cannot be decoded.
cairo_surface_t* decodePanelPicture();

}  // namespace r318gui
