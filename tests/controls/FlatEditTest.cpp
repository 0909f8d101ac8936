/*
 * Tests for the flat edit and memo controls: hover and focus highlighting, the ringed frame and
 * its height, colour taken from a parent panel, advanced colours, the memo's scroll-bar corner,
 * and line access. Tests that need focus or hover build real widgets in a shown, active window.
 * They then check either state or pixels read back with Render and At. Activate must run before
 * Focus, since a widget in an inactive window does not report focus.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLineEdit>
#include <QScrollBar>

#include "controls/TFlatEditUnit.h"
#include "controls/TFlatMemoUnit.h"
#include "controls/TFlatPanelUnit.h"
#include "tests/controls/FlatTestSupport.h"

using namespace flattest;

namespace {

class FlatEditTest : public ::testing::Test {
 protected:
  // Runs once, before any test of the suite creates a widget.
  static void SetUpTestSuite() { EnsureApplication(); }

  // A shown, active window, so that focus and hover behave as on a screen.
  void Activate(QWidget& window) {
    window.resize(300, 200);
    window.show();
    QApplication::setActiveWindow(&window);
    // WaitFor polls until the window is really active; an ASSERT in a void helper only returns
    // from the helper, so the calling test carries on after a failure.
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &window; }));
  }
  void Focus(QWidget* w) {
    w->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(WaitFor([&] { return w->hasFocus(); }));
  }
};

}  // namespace

// While one TFlatEdit has focus, hovering another sets MouseInControl but not Highlighted. Once a
// plain QLineEdit takes focus, the first edit drops its highlight, and hovering lights the second
// until Leave.
TEST_F(FlatEditTest, HoverHighlightsUnlessAnotherFlatEditHasTheFocus) {
  QWidget window;
  TFlatEdit first(&window), second(&window);
  QLineEdit plain(&window);
  second.move(0, 40);
  plain.move(0, 80);
  Activate(window);

  Focus(&first);
  EXPECT_TRUE(first.Highlighted());
  Enter(&second);
  EXPECT_TRUE(second.MouseInControl());
  EXPECT_FALSE(second.Highlighted());
  Leave(&second);

  Focus(&plain);
  EXPECT_FALSE(first.Highlighted());
  Enter(&second);
  EXPECT_TRUE(second.Highlighted());
  Leave(&second);
  EXPECT_FALSE(second.Highlighted());
}

TEST_F(FlatEditTest, FrameRingsAndHeight) {
  QWidget window;
  QLineEdit plain(&window);  // takes the focus first
  TFlatEdit edit(&window);
  edit.move(0, 40);
  edit.SetColorFlat(0x0000AA);
  edit.SetColorFocused(0x00AA00);
  edit.SetColorBorder(0xAA0000);
  Activate(window);
  Focus(&plain);
  // The height follows the font: a 16-pixel line height gives a 22-pixel edit.
  EXPECT_EQ(edit.height(), QFontMetrics(edit.font()).height() + 6);
  const int w = edit.width(), h = edit.height();
  struct Probe {
    int x, y;
  };
  // Outer ring: corners and the top middle carry ColorBorder in both states.
  const Probe border[] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, 0}};
  // Offsets 1 and 2 from each edge carry the face, so the focus colour repaints these inner rings
  // along with the interior.
  const Probe inner[] = {{1, 1}, {2, 2}, {w - 2, h - 2}, {w - 3, h - 3}, {1, h / 2}};
  for (bool focused : {false, true}) {
    if (focused) Focus(&edit);
    const QImage image = Render(&edit);
    const TColor face = focused ? 0x00AA00 : 0x0000AA;
    for (const Probe& p : border) EXPECT_EQ(At(image, p.x, p.y), 0xAA0000u) << p.x << "," << p.y;
    for (const Probe& p : inner) EXPECT_EQ(At(image, p.x, p.y), face) << p.x << "," << p.y;
    // Color reports the face currently in effect, flat or focused.
    EXPECT_EQ(edit.Color(), face);
  }
}

TEST_F(FlatEditTest, ColorFlatAndParentColor) {
  TFlatPanel panel;
  panel.SetColor(0x336699);
  TFlatEdit edit(&panel);
  // ParentColor starts true, so ColorFlat is read from the panel.
  EXPECT_TRUE(edit.ParentColor());
  EXPECT_EQ(edit.ColorFlat(), 0x336699u);

  // The parent's colour changes: the edit follows while ParentColor holds.
  panel.SetColor(0x112233);
  EXPECT_EQ(edit.ColorFlat(), 0x112233u);

  edit.SetColorFlat(clWhite);
  // An explicit flat colour clears ParentColor, which stops the following.
  EXPECT_FALSE(edit.ParentColor());
  panel.SetColor(0x445566);
  EXPECT_EQ(edit.ColorFlat(), clWhite);

  edit.SetParentColor(true);
  // Turning ParentColor back on picks up the parent's current colour, not the one it had when the
  // link was cut.
  EXPECT_EQ(edit.ColorFlat(), 0x445566u);

  // Advanced colours come from ColorFlat.
  edit.SetUseAdvColors(true);
  EXPECT_EQ(edit.ColorFocused(), FlatUtilitys::CalcAdvancedColor(0x445566, 0, 10, false));
  EXPECT_EQ(edit.ColorBorder(), FlatUtilitys::CalcAdvancedColor(0x445566, 0, 50, true));
}

TEST_F(FlatEditTest, MemoCornerSquareOnlyWithBothScrollBars) {
  struct Case {
    TScrollStyle bars;
    bool corner;
  };
  for (const Case& c : {Case{ssBoth, true}, Case{ssVertical, false}}) {
    TFlatMemo memo;
    memo.SetColorFlat(clRed);
    memo.SetScrollBars(c.bars);
    memo.resize(185, 89);
    memo.show();
    const QImage image = Render(&memo);
    const int w = memo.width(), h = memo.height();
    // The outer ring keeps its unchanged border colour while the flat colour fills the ring inside
    // it.
    EXPECT_EQ(At(image, 0, 0), 0x8396A0u);
    EXPECT_EQ(At(image, 1, 1), clRed);
    const int vw = memo.verticalScrollBar()->width();
    // Just inside the rings, in the corner between the bars.
    const bool red = At(image, w - 4, h - 4) == clRed && At(image, w - 3 - vw, h - 4) == clRed;
    EXPECT_EQ(red, c.corner) << c.bars;
  }
}

TEST_F(FlatEditTest, MemoLinesAndKeys) {
  TFlatMemo memo;
  memo.SetLines({"one", "two"});
  EXPECT_EQ(memo.Lines(), QStringList({"one", "two"}));
  // Lines are joined with a newline in Text.
  EXPECT_EQ(memo.Text(), "one\ntwo");
  memo.SetText("");
  // An empty text gives an empty list, not one empty line.
  EXPECT_TRUE(memo.Lines().isEmpty());
}

TEST_F(FlatEditTest, DisabledFieldsDoNotLightUpUnderTheMouse) {
  // Display-only fields are disabled edits: hovering them must not turn them to the focus colour.
  QWidget window;
  QLineEdit plain(&window);
  TFlatEdit edit(&window);
  TFlatMemo memo(&window);
  edit.move(0, 40);
  memo.move(0, 80);
  edit.SetColorFocused(0x00AA00);
  memo.SetColorFocused(0x00AA00);
  edit.setEnabled(false);
  memo.setEnabled(false);
  Activate(window);
  Focus(&plain);

  // Enter on a disabled field must change neither Highlighted nor the colour in effect.
  Enter(&edit);
  EXPECT_FALSE(edit.Highlighted());
  EXPECT_NE(edit.Color(), 0x00AA00u);
  Enter(&memo);
  EXPECT_FALSE(memo.Highlighted());

  // Enabled again, the next entry lights them as usual.
  Leave(&edit);
  Leave(&memo);
  edit.setEnabled(true);
  memo.setEnabled(true);
  Enter(&edit);
  EXPECT_TRUE(edit.Highlighted());
  Enter(&memo);
  EXPECT_TRUE(memo.Highlighted());
}
