/*
 * Tests for the flat speed button. They cover the press, move and release state machine and when
 * it clicks, and grouped buttons that stay down one at a time. They also check glyph cell counting
 * and margin limits, colours by state, transparent hover, glyph masking and embossing, modal
 * results, double clicks, accelerators, and hover after a click. Mouse input goes through the
 * shared Press, Move, Release, Enter and Leave helpers, and pixels are checked in Render output. A
 * Step pairs one synthetic mouse action with the State expected right after it.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QDialog>
#include <QTest>
#include <memory>
#include <vector>

#include "controls/TFlatSpeedButtonUnit.h"
#include "tests/controls/FlatTestSupport.h"

using namespace flattest;

namespace {

class FlatSpeedButtonTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }
};

struct Step {
  char action;  // 'p' press, 'm' move, 'r' release
  int x, y;
  // The state the button must report right after this step.
  TButtonState state;
};

}  // namespace

// Dragging off a pressed button shows it Up and dragging back presses it again; a click fires only
// when the release lands inside. The edge cases pin the hit area: x 25 is outside, but y 25 still
// counts as inside.
TEST_F(FlatSpeedButtonTest, PressMoveReleaseOfAPlainButton) {
  using S = TButtonState;
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int clicks;
  };
  // 25 x 25: inside is X 0..24 and Y 0..25.
  const Case cases[] = {
      {"click", {{'p', 5, 5, S::Pressed}, {'r', 5, 5, S::Up}}, 1},
      {"out and back",
       {{'p', 5, 5, S::Pressed}, {'m', 30, 5, S::Up}, {'m', 5, 5, S::Pressed}, {'r', 6, 6, S::Up}},
       1},
      {"one pixel past the right edge",
       {{'p', 5, 5, S::Pressed}, {'m', 25, 5, S::Up}, {'r', 25, 5, S::Up}},
       0},
      {"on the bottom edge row",
       {{'p', 5, 5, S::Pressed}, {'m', 5, 25, S::Pressed}, {'r', 5, 25, S::Up}},
       1},
      {"below the bottom edge row", {{'p', 5, 5, S::Pressed}, {'r', 5, 26, S::Up}}, 0},
      {"left of the button", {{'p', 5, 5, S::Pressed}, {'r', -1, 5, S::Up}}, 0},
      {"move without press", {{'m', 5, 5, S::Up}, {'r', 5, 5, S::Up}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh button per case, so no drag or press state carries over.
    TFlatSpeedButton b;
    int clicks = 0;
    QObject::connect(&b, &TFlatSpeedButton::onClick, [&] { ++clicks; });
    for (const Step& s : c.steps) {
      if (s.action == 'p') Press(&b, s.x, s.y);
      if (s.action == 'm') Move(&b, s.x, s.y);
      if (s.action == 'r') Release(&b, s.x, s.y);
      EXPECT_EQ(b.State(), s.state) << s.action << " " << s.x << "," << s.y;
    }
    EXPECT_EQ(clicks, c.clicks);
    // None of these buttons has a group, so none of them can end up down.
    EXPECT_FALSE(b.Dragging());
    EXPECT_FALSE(b.Down());
  }
}

// Three buttons in group 1 behave like radio buttons: a click lowers one and raises the others.
// The last case traces 0 down, then 2 down with 0 raised, then 2 raised because all may be up,
// then 1 down.
TEST_F(FlatSpeedButtonTest, GroupOfThree) {
  struct Case {
    bool allowAllUp;
    std::vector<int> clicks;  // button index clicked in turn
    std::vector<bool> down;   // afterwards
  };
  const Case cases[] = {
      {false, {1}, {false, true, false}},
      {false, {1, 0}, {true, false, false}},  // the second click raises the first button
      {false, {1, 1}, {false, true, false}},  // a down button stays down
      {true, {1, 1}, {false, false, false}},  // unless all may be up
      {true, {0, 2, 2, 1}, {false, true, false}},
  };
  for (const Case& c : cases) {
    QWidget parent;
    std::vector<std::unique_ptr<TFlatSpeedButton>> buttons;
    for (int i = 0; i < 3; ++i) {
      buttons.push_back(std::make_unique<TFlatSpeedButton>(&parent));
      buttons.back()->SetGroupIndex(1);
    }
    buttons[0]->SetAllowAllUp(c.allowAllUp);  // passed on to the whole group
    for (auto& b : buttons) EXPECT_EQ(b->AllowAllUp(), c.allowAllUp);
    int clicks = 0;
    for (auto& b : buttons)
      QObject::connect(b.get(), &TFlatSpeedButton::onClick, [&] { ++clicks; });
    for (int i : c.clicks) {
      Press(buttons[i].get(), 3, 3);
      Release(buttons[i].get(), 3, 3);
    }
    // Every click fires onClick, even one that leaves the button's down state unchanged.
    EXPECT_EQ(clicks, static_cast<int>(c.clicks.size()));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(buttons[i]->Down(), c.down[i]) << "button " << i;
      // A down button in a group reports Exclusive, not Pressed.
      EXPECT_EQ(buttons[i]->State(), c.down[i] ? TButtonState::Exclusive : TButtonState::Up);
    }
  }
}

TEST_F(FlatSpeedButtonTest, DownButtonsWhileDraggedAndSetInCode) {
  QWidget parent;
  TFlatSpeedButton a(&parent), b(&parent), other(&parent);
  a.SetGroupIndex(2);
  b.SetGroupIndex(2);
  other.SetGroupIndex(3);
  // Put down first in its own group 3, to show that changes in group 2 leave it alone.
  other.SetDown(true);

  a.SetDown(true);
  EXPECT_EQ(a.State(), TButtonState::Exclusive);
  b.SetDown(true);  // raises a, leaves the other group alone
  EXPECT_FALSE(a.Down());
  EXPECT_EQ(a.State(), TButtonState::Up);
  EXPECT_TRUE(other.Down());

  // A down button held and dragged off stays exclusive, and a release outside keeps it down.
  Press(&b, 3, 3);
  Move(&b, 40, 3);
  EXPECT_EQ(b.State(), TButtonState::Exclusive);
  Release(&b, 40, 3);
  EXPECT_TRUE(b.Down());
  EXPECT_EQ(b.State(), TButtonState::Exclusive);

  // Without a group a button can't be down.
  TFlatSpeedButton plain(&parent);
  plain.SetDown(true);
  EXPECT_FALSE(plain.Down());
  EXPECT_EQ(plain.State(), TButtonState::Up);
}

TEST_F(FlatSpeedButtonTest, GlyphCellsAndMargin) {
  struct Case {
    int w, h;
    int numGlyphs;  // after setting the glyph on a button with NumGlyphs 2
  };
  const Case cases[] = {{64, 16, 4}, {96, 16, 1}, {50, 16, 2}, {32, 16, 2}, {16, 16, 1}};
  for (const Case& c : cases) {
    TFlatSpeedButton b;
    b.SetNumGlyphs(2);
    b.SetGlyph(TBitmap(c.w, c.h));
    // Worked cases: 64x16 becomes 4 cells and 32x16 two; 96x16 falls back to one; 50x16, not a
    // whole number of squares, keeps the earlier 2.
    EXPECT_EQ(b.NumGlyphs(), c.numGlyphs) << c.w << "x" << c.h;
  }
  TFlatSpeedButton b;
  b.SetMargin(3);
  b.SetMargin(-2);
  // -2 is rejected and the old margin of 3 stays, while -1 is accepted.
  EXPECT_EQ(b.Margin(), 3);
  b.SetMargin(-1);
  EXPECT_EQ(b.Margin(), -1);
}

TEST_F(FlatSpeedButtonTest, FaceAndBorderByState) {
  TFlatSpeedButton b;
  b.SetParentColor(false);
  b.SetColor(0x102030);
  b.SetColorFocused(0x405060);
  b.SetColorDown(0x708090);
  b.SetColorBorder(0x0000AA);
  struct Case {
    const char* name;
    std::function<void()> act;
    TColor corner, farCorner, face;
  };
  const Case cases[] = {
      {"idle", [] {}, 0x0000AA, 0x0000AA, 0x102030},
      {"hover", [&] { Enter(&b); }, clWhite, clBlack, 0x405060},
      {"pressed", [&] { Press(&b, 5, 5); }, clBlack, clWhite, 0x708090},
      {"released, pointer gone", [&] { Release(&b, 40, 40); }, 0x0000AA, 0x0000AA, 0x102030},
  };
  // The cases run in order on one button, so each action starts from the state the previous one
  // left.
  for (const Case& c : cases) {
    c.act();
    const QImage image = Render(&b);
    EXPECT_EQ(At(image, 0, 0), c.corner) << c.name;
    // Hover raises the bevel (white top-left, black bottom-right) and pressing sinks it. Releasing
    // outside returns to the flat border.
    EXPECT_EQ(At(image, 24, 24), c.farCorner) << c.name;
    EXPECT_EQ(At(image, 12, 12), c.face) << c.name;
  }
}

TEST_F(FlatSpeedButtonTest, FaceOnlyUnderTheMouseWhenNotFocusedMode) {
  QWidget parent;
  parent.setAutoFillBackground(true);
  QPalette pal = parent.palette();
  pal.setColor(QPalette::Window, QColor(0, 0, 255));
  parent.setPalette(pal);
  parent.resize(60, 60);
  TFlatSpeedButton b(&parent);
  b.move(10, 10);
  b.SetTransparentMode(tmNotFocused);
  b.SetColorFocused(0x405060);
  parent.show();
  auto center = [&] {
    return At(parent.grab().toImage().convertToFormat(QImage::Format_RGB32), 22, 22);
  };
  // In tmNotFocused mode the parent's blue shows through the button at parent point 22,22, which
  // is button point 12,12, until the mouse enters.
  EXPECT_EQ(center(), clBlue);
  Enter(&b);
  EXPECT_EQ(center(), 0x405060u);
  Leave(&b);
  EXPECT_EQ(center(), clBlue);
}

TEST_F(FlatSpeedButtonTest, GlyphHidesTheCaptionAndIsDrawnMasked) {
  TBitmap glyph(8, 8);  // bottom-left pixel black: the key colour; a red square in the middle
  glyph.Canvas().Brush.Color = clRed;
  glyph.Canvas().FillRect(Rect(2, 2, 6, 6));
  TFlatSpeedButton b;
  b.SetParentColor(false);
  b.SetColor(0x00AA00);
  b.SetColorBorder(0xAA0000);
  b.SetGlyph(glyph);
  b.SetCaption("WWWW");
  const QImage a = Render(&b);
  // Only face, border and glyph: no caption pixels anywhere.
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const TColor c = At(a, x, y);
      ASSERT_TRUE(c == 0x00AA00u || c == 0xAA0000u || c == clRed) << x << "," << y;
    }
  // The glyph's key colour lets the face through.
  const TPoint g = b.GlyphPos();
  // Point 3,3 lies in the red square; 1,1 is key-coloured black, so the green face shows there.
  EXPECT_EQ(At(a, g.X + 3, g.Y + 3), clRed);
  EXPECT_EQ(At(a, g.X + 1, g.Y + 1), 0x00AA00u);
  EXPECT_EQ(g.X, 9);  // centred across
}

TEST_F(FlatSpeedButtonTest, ClickHandsModalResultToItsDialog) {
  QDialog dialog;
  TFlatSpeedButton b(&dialog);
  b.SetModalResult(7);
  int clicks = 0;
  QObject::connect(&b, &TFlatSpeedButton::onClick, [&] { ++clicks; });
  b.Click();
  // Click hands ModalResult to the parent dialog as its result, and also fires onClick.
  EXPECT_EQ(dialog.result(), 7);
  EXPECT_EQ(clicks, 1);
}

TEST_F(FlatSpeedButtonTest, DoubleClickOnlyWhileDown) {
  QWidget parent;
  TFlatSpeedButton b(&parent);
  int doubles = 0;
  QObject::connect(&b, &TFlatSpeedButton::onDblClick, [&] { ++doubles; });
  // Not down yet: the double click is ignored. Each one is followed by a release to end the
  // gesture.
  SendMouse(&b, QEvent::MouseButtonDblClick, 3, 3);
  Release(&b, 3, 3);
  EXPECT_EQ(doubles, 0);
  // A group index is needed first, since SetDown has no effect without one.
  b.SetGroupIndex(1);
  b.SetDown(true);
  SendMouse(&b, QEvent::MouseButtonDblClick, 3, 3);
  Release(&b, 3, 3);
  EXPECT_EQ(doubles, 1);
}

TEST_F(FlatSpeedButtonTest, AdvancedColoursFollowTheColour) {
  TFlatSpeedButton b;
  b.SetUseAdvColors(true);
  b.SetParentColor(false);
  b.SetColor(RGB(128, 128, 128));
  // The focused, down and border colours are all derived from Color with CalcAdvancedColor. Only
  // the arguments after the colour differ.
  EXPECT_EQ(b.ColorFocused(), FlatUtilitys::CalcAdvancedColor(RGB(128, 128, 128), 0, 10, false));
  EXPECT_EQ(b.ColorDown(), FlatUtilitys::CalcAdvancedColor(RGB(128, 128, 128), 0, 10, true));
  EXPECT_EQ(b.ColorBorder(), FlatUtilitys::CalcAdvancedColor(RGB(128, 128, 128), 0, 50, true));
}

TEST_F(FlatSpeedButtonTest, AcceleratorClicksWhenEnabled) {
  QWidget window;
  window.resize(100, 50);
  TFlatSpeedButton b(&window);
  // The ampersand makes Alt+O the accelerator, which clicks only while the button is enabled.
  b.SetCaption("&Open");
  int clicks = 0;
  QObject::connect(&b, &TFlatSpeedButton::onClick, [&] { ++clicks; });
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &window; }));
  QTest::keyClick(&window, Qt::Key_O, Qt::AltModifier);
  EXPECT_EQ(clicks, 1);
  b.setEnabled(false);
  QTest::keyClick(&window, Qt::Key_O, Qt::AltModifier);
  EXPECT_EQ(clicks, 1);
}

TEST_F(FlatSpeedButtonTest, AfterAClickTheHoverLookFollowsThePointer) {
  // A click may open a dialog; by the time it returns the pointer can be anywhere, and no leave
  // event will come for a button the pointer left while the dialog was up.
  for (const bool pointerStays : {true, false}) {
    SCOPED_TRACE(pointerStays ? "pointer stays" : "pointer moved away");
    QWidget window;
    window.resize(80, 60);
    TFlatSpeedButton b(&window);
    b.move(10, 10);
    b.SetParentColor(false);
    b.SetColor(0x102030);
    b.SetColorFocused(0x405060);
    window.show();
    // The real cursor starts on the button; in the second case the onClick handler moves it away
    // and no Leave is sent.
    QCursor::setPos(b.mapToGlobal(QPoint(5, 5)));
    Enter(&b);
    QObject::connect(&b, &TFlatSpeedButton::onClick, [&] {
      if (!pointerStays) QCursor::setPos(window.mapToGlobal(QPoint(400, 400)));
    });
    Press(&b, 5, 5);
    Release(&b, 5, 5);
    EXPECT_EQ(b.MouseInControl(), pointerStays);
    // The face must match the pointer's real position after the click: focused colour if it
    // stayed, plain colour if it left.
    EXPECT_EQ(At(Render(&b), 12, 12), pointerStays ? 0x405060u : 0x102030u);
  }
}

TEST_F(FlatSpeedButtonTest, DisabledGlyphShowsItsOutlineEmbossed) {
  // A black bar on an olive key: disabled, the bar turns to the shadow colour with the highlight
  // one pixel right and down, and the key still lets the face through.
  TBitmap glyph(8, 8);
  glyph.Canvas().Brush.Color = clOlive;
  glyph.Canvas().FillRect(Rect(0, 0, 8, 8));
  glyph.Canvas().Brush.Color = clBlack;
  glyph.Canvas().FillRect(Rect(2, 3, 6, 4));
  TFlatSpeedButton b;
  b.SetParentColor(false);
  b.SetColor(0x00AA00);
  b.SetGlyph(glyph);
  b.setEnabled(false);
  const QImage image = Render(&b);
  const TPoint g = b.GlyphPos();
  // The bar covers columns 2 to 5 of row 3, so glyph point 3,3 turns to the shadow colour.
  EXPECT_EQ(At(image, g.X + 3, g.Y + 3), ColorToRGB(clBtnShadow));
  // Column 6 of row 4 lies only in the copy shifted one pixel right and down, so it shows the
  // highlight alone.
  EXPECT_EQ(At(image, g.X + 6, g.Y + 4), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(At(image, g.X + 1, g.Y + 1), 0x00AA00u);
  // Key-coloured olive points, above and below the bar, let the green face through.
  EXPECT_EQ(At(image, g.X + 3, g.Y + 6), 0x00AA00u);
}
