// The preset row between the strip and the plot, and its menu over the plot (lower units): previous, the loaded
// preset's name with its changed mark, next. The plug-in lists and loads; the row only chooses.
#include <X11/keysym.h>

#include <algorithm>
#include <string>

#include "gui/Gui.h"
#include "gui/Paint.h"

namespace r318gui {

namespace {

constexpr Rgb ROW_BOX{38, 41, 47};
constexpr Rgb ROW_EDGE{70, 74, 82};
constexpr Rgb MENU_BACK{30, 32, 37};

constexpr int MAX_MENU_COLUMNS = static_cast<int>((LOWER_WIDTH - 2 * MENU_X0) / MENU_COLUMN_WIDTH);

// One line of the menu: a category heading (entry -1) or an entry, at its column and row.
struct MenuLine {
  int entry;
  const std::string* heading;
  int column, row;
};

// The menu's lines: each category's heading before its first entry, flowing down the columns; lines past the
// last column that fits are left out.
std::vector<MenuLine> menuLines(const std::vector<PresetEntry>& entries) {
  std::vector<MenuLine> lines;
  int at = 0;
  auto place = [&](int entry, const std::string* heading) {
    if (at / MENU_ROWS < MAX_MENU_COLUMNS) lines.push_back({entry, heading, at / MENU_ROWS, at % MENU_ROWS});
    ++at;
  };
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    if (i == 0 || entries[i].category != entries[i - 1].category) {
      if (at % MENU_ROWS == MENU_ROWS - 1) ++at;  // no heading alone at a column's foot
      place(-1, &entries[i].category);
    }
    place(i, nullptr);
  }
  return lines;
}

int menuColumns(const std::vector<MenuLine>& lines) { return lines.empty() ? 1 : lines.back().column + 1; }

double lineTop(const MenuLine& line) { return PLOT_TOP + MENU_PAD + line.row * MENU_LINE; }
double lineLeft(const MenuLine& line) { return MENU_X0 + MENU_PAD + line.column * MENU_COLUMN_WIDTH; }

void button(cairo_t* cr, double x0, double x1, bool hovered) {
  roundedRect(cr, x0, ROW_Y0, x1, ROW_Y1, 4);
  setRgb(cr, hovered ? Rgb{52, 56, 64} : ROW_BOX);
  cairo_fill_preserve(cr);
  setRgb(cr, hovered ? HIGHLIGHT : ROW_EDGE);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

}  // namespace

void Gui::stepPreset(int direction) {
  if (!listPresets || !loadPreset) return;
  const PresetList list = listPresets();
  const int n = static_cast<int>(list.entries.size());
  if (n == 0) return;
  const int from = list.current >= 0 ? list.current : direction > 0 ? -1 : n;
  loadPreset(((from + direction) % n + n) % n);
}

int Gui::hitPresetRow(double x, double y) const {
  const auto [lx, ly] = toLower(x, y);
  if (ly < ROW_Y0 - 2 || ly > ROW_Y1 + 2) return -1;
  if (lx >= PREV_X0 && lx <= PREV_X1) return ID_PRESET_PREV;
  if (lx >= NAME_X0 && lx <= NAME_X1) return ID_PRESET_NAME;
  if (lx >= NEXT_X0 && lx <= NEXT_X1) return ID_PRESET_NEXT;
  if (savePreset && lx >= SAVE_X0 && lx <= SAVE_X1) return ID_PRESET_SAVE;
  return -1;
}

void Gui::openPresetMenu() {
  if (!listPresets) return;
  PresetList list = listPresets();
  menuEntries = std::move(list.entries);
  menuCurrent = list.current;
  menuHover = -1;
  menuOpen = true;
}

void Gui::closePresetMenu() {
  menuOpen = false;
  menuEntries.clear();
  menuHover = -1;
}

int Gui::hitPresetMenu(double x, double y) const {
  if (!menuOpen) return -1;
  const auto [lx, ly] = toLower(x, y);
  for (const MenuLine& line : menuLines(menuEntries))
    if (line.entry >= 0 && lx >= lineLeft(line) && lx < lineLeft(line) + MENU_COLUMN_WIDTH - MENU_PAD &&
        ly >= lineTop(line) && ly < lineTop(line) + MENU_LINE)
      return line.entry;
  return -1;
}

void Gui::pressPresetMenu(double x, double y) {
  const int choice = hitPresetMenu(x, y);
  closePresetMenu();
  if (choice >= 0 && loadPreset) loadPreset(choice);
}

bool Gui::key(unsigned long keysym) {
  if (keysym != XK_Escape || !menuOpen) return false;
  closePresetMenu();
  return true;
}

void Gui::drawPresetRow(cairo_t* cr) {
  const PresetState state = readPreset ? readPreset() : PresetState{};
  const double baseline = ROW_Y1 - 7;
  button(cr, PREV_X0, PREV_X1, hover == ID_PRESET_PREV);
  text(cr, "<", (PREV_X0 + PREV_X1) / 2, baseline, Align::Centre, {14, Weight::Bold}, TEXT_BRIGHT);
  button(cr, NAME_X0, NAME_X1, hover == ID_PRESET_NAME || menuOpen);
  const bool none = state.name.empty();
  cairo_save(cr);
  cairo_rectangle(cr, NAME_X0 + 4, ROW_Y0, NAME_X1 - NAME_X0 - 84, ROW_Y1 - ROW_Y0);
  cairo_clip(cr);
  text(cr, none ? "No preset" : state.name.c_str(), NAME_X0 + 10, baseline, Align::Left, {13},
       none ? TEXT_MUTED : TEXT_BRIGHT);
  cairo_restore(cr);
  if (state.changed) text(cr, "* changed", NAME_X1 - 28, baseline, Align::Right, {12}, HIGHLIGHT);
  cairo_move_to(cr, NAME_X1 - 20, baseline - 7);  // the menu's triangle
  cairo_rel_line_to(cr, 10, 0);
  cairo_rel_line_to(cr, -5, 6);
  cairo_close_path(cr);
  setRgb(cr, TEXT_MUTED);
  cairo_fill(cr);
  button(cr, NEXT_X0, NEXT_X1, hover == ID_PRESET_NEXT);
  text(cr, ">", (NEXT_X0 + NEXT_X1) / 2, baseline, Align::Centre, {14, Weight::Bold}, TEXT_BRIGHT);
  if (!savePreset) return;
  button(cr, SAVE_X0, SAVE_X1, hover == ID_PRESET_SAVE);
  text(cr, "SAVE", (SAVE_X0 + SAVE_X1) / 2, baseline, Align::Centre, {12, Weight::Bold},
       saveError.empty() ? TEXT_BRIGHT : WARNING_RED);
}

void Gui::drawPresetMenu(cairo_t* cr) {
  if (!menuOpen) return;
  const std::vector<MenuLine> lines = menuLines(menuEntries);
  const double right = MENU_X0 + menuColumns(lines) * MENU_COLUMN_WIDTH + MENU_PAD;
  const double bottom = PLOT_TOP + MENU_PAD + MENU_ROWS * MENU_LINE + MENU_PAD;
  roundedRect(cr, MENU_X0, PLOT_TOP, right, bottom, 4);
  setRgb(cr, MENU_BACK);
  cairo_fill_preserve(cr);
  setRgb(cr, ROW_EDGE);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  if (menuEntries.empty()) {
    text(cr, "No presets", MENU_X0 + MENU_PAD, PLOT_TOP + MENU_PAD + 11, Align::Left, {12}, TEXT_LABEL);
    return;
  }
  for (const MenuLine& line : lines) {
    const double x = lineLeft(line), top = lineTop(line), baseline = top + 11;
    if (!line.heading) {
      const bool current = line.entry == menuCurrent;
      if (line.entry == menuHover) fillRect(cr, x, top, MENU_COLUMN_WIDTH - MENU_PAD, MENU_LINE, {52, 56, 64});
      cairo_save(cr);
      cairo_rectangle(cr, x, top, MENU_COLUMN_WIDTH - MENU_PAD, MENU_LINE);
      cairo_clip(cr);
      text(cr, menuEntries[line.entry].name.c_str(), x + 10, baseline, Align::Left,
           {12, current ? Weight::Bold : Weight::Normal}, current ? HIGHLIGHT : TEXT_BRIGHT);
      cairo_restore(cr);
    } else {
      text(cr, line.heading->c_str(), x, baseline, Align::Left, {11, Weight::Bold}, TEXT_LABEL);
    }
  }
}

}  // namespace r318gui
