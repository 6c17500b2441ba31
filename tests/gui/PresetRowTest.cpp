// The preset row over a list of its own: stepping wraps through the list, the menu opens on the name, closes by
// a choice, a click outside or Escape, and both draw where the layout puts them.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <vector>

#include "gui/Gui.h"
#include "gui/Paint.h"
#include "tests/gui/Pixels.h"

using namespace r318gui;
using r318gui::test::Frame;

namespace {

struct Row {
  Gui gui;
  PresetList list;
  std::vector<int> loads;
  PresetState state;
  Row() {
    gui.width = DEFAULT_WIDTH;
    gui.getParam = [](int) { return 0.0; };
    list.entries = {{"Clean", "Clean"}, {"Jazz", "Clean"}, {"Lead", "Lead"}, {"Mine", "User"}};
    gui.listPresets = [this] { return list; };
    gui.loadPreset = [this](int i) { loads.push_back(i); };
    gui.readPreset = [this] { return state; };
  }
  // A press on a point in lower units.
  void click(double x, double y) {
    const double t = lowerScale(gui.width);
    gui.press(1, x * t, PANEL_HEIGHT * panelScale(gui.width) + y * t, 0);
  }
  void clickRow(double x) { click(x, (ROW_Y0 + ROW_Y1) / 2); }
  // The first entry line of the menu (under the first heading), in lower units.
  static double firstEntryY() { return PLOT_TOP + MENU_PAD + 1.5 * MENU_LINE; }
};

TEST(PresetRow, ArrowsStepFromTheLoadedPresetAndWrap) {
  struct Case {
    int current, direction, loads;
  } cases[] = {{-1, +1, 0}, {-1, -1, 3}, {0, +1, 1}, {2, +1, 3}, {3, +1, 0}, {0, -1, 3}, {2, -1, 1}};
  for (const Case& c : cases) {
    Row row;
    row.list.current = c.current;
    row.clickRow(c.direction > 0 ? (NEXT_X0 + NEXT_X1) / 2 : (PREV_X0 + PREV_X1) / 2);
    EXPECT_EQ(row.loads, std::vector<int>{c.loads}) << "from " << c.current << " by " << c.direction;
  }
  Row empty;
  empty.list.entries.clear();
  empty.gui.stepPreset(+1);
  EXPECT_TRUE(empty.loads.empty());
}

TEST(PresetRow, MenuOpensOnTheNameAndClosesByChoiceClickOutsideOrEscape) {
  Row row;
  row.clickRow(300);
  ASSERT_TRUE(row.gui.menuOpen);
  EXPECT_EQ(row.gui.menuEntries.size(), 4u);
  // Clean's heading, Clean, Jazz, Lead's heading, Lead: the third entry is the fifth line.
  row.click(MENU_X0 + 60, PLOT_TOP + MENU_PAD + 4.5 * MENU_LINE);
  EXPECT_FALSE(row.gui.menuOpen);
  EXPECT_EQ(row.loads, std::vector<int>{2});

  row.clickRow(300);
  row.click(1100, 300);  // beside the menu, over the plot
  EXPECT_FALSE(row.gui.menuOpen);
  row.clickRow(300);
  row.click(MENU_X0 + 60, PLOT_TOP + MENU_PAD + 0.5 * MENU_LINE);  // a heading chooses nothing
  EXPECT_FALSE(row.gui.menuOpen);
  EXPECT_EQ(row.loads, std::vector<int>{2});

  row.clickRow(300);
  EXPECT_FALSE(row.gui.key(XK_Return));
  EXPECT_TRUE(row.gui.key(XK_Escape));
  EXPECT_FALSE(row.gui.menuOpen);
  EXPECT_FALSE(row.gui.key(XK_Escape));
}

TEST(PresetRow, MenuHoverFollowsTheEntries) {
  Row row;
  row.clickRow(300);
  const double t = lowerScale(row.gui.width), top = PANEL_HEIGHT * panelScale(row.gui.width);
  EXPECT_TRUE(row.gui.motion((MENU_X0 + 60) * t, top + Row::firstEntryY() * t));
  EXPECT_EQ(row.gui.menuHover, 0);
  EXPECT_FALSE(row.gui.motion((MENU_X0 + 61) * t, top + Row::firstEntryY() * t));
  EXPECT_TRUE(row.gui.motion(1100 * t, top + 300 * t));
  EXPECT_EQ(row.gui.menuHover, -1);
  EXPECT_EQ(row.gui.hover, -1) << "the panel's help stays off while the menu is open";
}

TEST(PresetRow, ChangedMarkAndMenuAreDrawn) {
  Row row;
  row.state = {"Clean", false};
  const double markX = NAME_X1 - 60;
  auto marked = [&](const Frame& f) {
    for (double x = markX - 30; x < markX + 30; x += 0.5)
      for (double y = ROW_Y0 + 4; y < ROW_Y1 - 4; y += 0.5)
        if (r318gui::test::near(f.lower(x, y), {HIGHLIGHT.r, HIGHLIGHT.g, HIGHLIGHT.b}, 40)) return true;
    return false;
  };
  EXPECT_FALSE(marked(Frame(row.gui, DEFAULT_WIDTH)));
  row.state.changed = true;
  EXPECT_TRUE(marked(Frame(row.gui, DEFAULT_WIDTH)));

  const double inMenuX = MENU_X0 + 150, inMenuY = PLOT_TOP + MENU_PAD + MENU_ROWS * MENU_LINE - 4;
  const r318gui::test::Pixel closed = Frame(row.gui, DEFAULT_WIDTH).lower(inMenuX, inMenuY);
  row.gui.openPresetMenu();
  const r318gui::test::Pixel open = Frame(row.gui, DEFAULT_WIDTH).lower(inMenuX, inMenuY);
  EXPECT_TRUE(r318gui::test::near(open, {30, 32, 37}, 4)) << open.r << " " << open.g << " " << open.b;
  EXPECT_FALSE(r318gui::test::near(closed, open, 2));
}

}  // namespace
