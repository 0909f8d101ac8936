// How much room a menu item asks for: caption, "WWW" and shortcut in the menu font, the icon
// column, the sub-menu arrow, glyphs, separators; and the gradient's steps across an item.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QWidget>

#include "controls/XPMenu.h"
#include "tests/QtTestSupport.h"

namespace {

// The main window's menu font: "宋体" -12 through the font substitutes.
QFont MainMenuFont() {
  // QWidget needs an application object, so it must exist before the owner is made.
  EnsureApplication();
  QWidget owner;
  TXPMenu xp(&owner);
  TFont f;
  f.Name = "\u5b8b\u4f53";
  f.Height = -12;
  f.Color = clMenuText;
  xp.SetFont(f);
  return xp.MenuFont();
}

// Depends on the font package installed by the setup script; another system font would change
// every width below.
TEST(MenuMeasuringTest, TheMenuFontIsAnInstalledChineseSansOfTwelvePixels) {
  const QFont font = MainMenuFont();
  EXPECT_EQ(QFontInfo(font).family().toStdString(), "WenQuanYi Micro Hei")
      << "scripts/deps.sh installs fonts-wqy-microhei";
  EXPECT_EQ(font.pixelSize(), 12);
}

TEST(MenuMeasuringTest, ItemsAskForTextWWWShortcutIconColumnAndArrow) {
  const QFont font = MainMenuFont();
  const QFontMetrics fm(font);
  ASSERT_EQ(fm.height(), 14);  // so an item is 14 + 10 high: 0.75 x 14 = 10.5 rounds to even
  // Widths are advances in the menu font, so the expected sizes follow whatever font is resolved.
  const auto adv = [&](const char* s) { return fm.horizontalAdvance(QString::fromUtf8(s)); };
  struct Case {
    const char* what;
    TMenuItemInfo item;
    int width, height;
  } cases[] = {
      {"plain item", {"Open", "", 0, 0, false, false}, adv("Open") + 5 + 24, 24},
      {"item with shortcut",
       {"Open", "Ctrl+O", 0, 0, false, false},
       adv("OpenWWWCtrl+O") + 5 + 24,
       24},
      {"blank shortcut is none", {"Open", "  ", 0, 0, false, false}, adv("Open") + 5 + 24, 24},
      {"accelerator's & not counted",
       {"&Open", "", 0, 0, false, false},
       adv("&Open") - adv("&") + 5 + 24,
       24},
      {"only one & taken off",
       {"A && B", "", 0, 0, false, false},
       adv("A && B") - adv("&") + 5 + 24,
       24},
      {"sub-menu arrow", {"Mirror", "", 0, 0, false, true}, adv("Mirror") + 5 + 6 + 24, 24},
      {"small glyph inside the column",
       {"Open", "", 16, 16, false, false},
       adv("Open") + 5 + 24,
       24},
      {"wide tall glyph",
       {"Open", "Ctrl+O", 30, 20, false, false},
       adv("OpenWWWCtrl+O") + 5 + 30,
       26},
      {"separator", {"-", "", 0, 0, false, false}, 5 + 24, 4},
      {"top-level item has no icon column", {"File", "", 0, 0, true, false}, adv("File") + 5, 24},
      {"top-level item with glyph", {"File", "", 16, 16, true, false}, adv("File") + 5 + 16, 24},
      {"top-level item ignores sub-items", {"File", "", 0, 0, true, true}, adv("File") + 5, 24},
  };
  // Width is text + 5 + the wider of the 24-pixel column and the glyph, plus 6 for a sub-menu
  // arrow; height is 24, or the glyph height + 6 when that is more (20 gives 26); a separator is 4
  // high, and top-level items add only their glyph's width.
  for (const Case& c : cases) {
    const QSize s = MeasureMenuItem(c.item, font, 24);
    EXPECT_EQ(s.width(), c.width) << c.what;
    EXPECT_EQ(s.height(), c.height) << c.what;
  }
  // A wider icon column reserves more.
  EXPECT_EQ(MeasureMenuItem({"Open", "", 0, 0, false, false}, font, 40).width(),
            adv("Open") + 5 + 40);
}

// Over the icon column and four columns more the step rises by 3 per column (28 gives 1 + 84 =
// 85), then by 1, capped at 96; negative columns count as 0, and a 40-wide column reaches the cap
// at 32 since 1 + 96 exceeds it.
TEST(MenuMeasuringTest, GradientLightensFastOverTheIconColumnThenSlowlyUpTo96) {
  const struct {
    int column, iconWidth, step;
  } cases[] = {
      {0, 24, 1},   {1, 24, 4},   {2, 24, 7},   {28, 24, 85},  // 1 + 3 x 28
      {29, 24, 86}, {39, 24, 96}, {40, 24, 96}, {500, 24, 96},
      {-3, 24, 1},                               // left of the item: as its edge
      {31, 40, 94}, {32, 40, 96}, {44, 40, 96},  // wide column: capped early
      {0, 0, 1},    {4, 0, 13},   {5, 0, 14},    // no icon column
  };
  for (const auto& c : cases)
    EXPECT_EQ(GradientStep(c.column, c.iconWidth), c.step)
        << "column " << c.column << " icon width " << c.iconWidth;
}

// The remembered measure is dropped when the font or the icon column changes, so the item grows
// with a larger font, and widening the column by 10 widens it by exactly 10.
TEST(MenuMeasuringTest, RememberedMeasuresFollowTheFontAndTheIconColumn) {
  EnsureApplication();
  QWidget owner;
  TXPMenu xp(&owner);
  TFont f = xp.Font();
  f.Height = -12;
  xp.SetFont(f);
  TMenuItemInfo item;
  item.Caption = "Hue / Saturation";
  const QSize small = xp.MeasureItem(item);
  EXPECT_EQ(small, MeasureMenuItem(item, xp.MenuFont(), xp.IconWidth()));
  f.Height = -20;
  xp.SetFont(f);
  const QSize large = xp.MeasureItem(item);
  EXPECT_GT(large.width(), small.width());
  EXPECT_GT(large.height(), small.height());
  xp.SetIconWidth(xp.IconWidth() + 10);
  EXPECT_EQ(xp.MeasureItem(item).width(), large.width() + 10);
}

}  // namespace
