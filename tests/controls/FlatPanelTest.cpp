/*
 * Tests for the flat panel and group box: the bevel frame and transparency over a striped parent,
 * caption alignment and the embossed disabled caption, the group box's top line and its caption
 * gap, advanced border colours, and Align docking of child panels. Stripes gives a known
 * background, and Crisp gives a font that draws only the text colour. With both, HasColour can
 * look for exact colours in a range of columns.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "controls/TFlatGroupBoxUnit.h"
#include "controls/TFlatPanelUnit.h"
#include "tests/controls/FlatTestSupport.h"

using namespace flattest;

namespace {

class FlatPanelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }
};

// A parent painted in vertical stripes of two colours, 10 pixels each.
class Stripes : public QWidget {
 protected:
  // Stripe k covers x 10k to 10k+9, red for even k and blue for odd. Parent x 7 is therefore red
  // and x 11 blue.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    for (int x = 0; x < width(); x += 10)
      FlatUtilitys::FillRect(p, Rect(x, 0, x + 10, height()), (x / 10) % 2 ? clBlue : clRed);
  }
};

// Antialiasing is off, so caption pixels are pure text colour and never blends that an exact match
// would miss.
QFont Crisp() {
  QFont f("Arial");
  f.setPixelSize(12);
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

// Every row is scanned over columns x0 up to but not including x1, stopping at the first match.
bool HasColour(const QImage& image, TColor c, int x0, int x1) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = x0; x < x1; ++x)
      if (At(image, x, y) == c) return true;
  return false;
}

}  // namespace

TEST_F(FlatPanelTest, PanelFrameAndTransparency) {
  Stripes parent;
  parent.resize(100, 60);
  TFlatPanel panel(&parent);
  panel.setGeometry(5, 5, 50, 30);
  panel.SetColorHighLight(clWhite);
  panel.SetColorShadow(clBlack);
  panel.SetColor(clLime);
  parent.show();

  // Opaque panel: highlight at top-left, shadow along the right and bottom edges, and the face
  // inside.
  QImage image = Render(&panel);
  EXPECT_EQ(At(image, 0, 0), clWhite);
  EXPECT_EQ(At(image, 49, 29), clBlack);
  EXPECT_EQ(At(image, 49, 0), clBlack);
  EXPECT_EQ(At(image, 20, 15), clLime);

  panel.SetTransparent(true);
  // Transparent: the frame is still drawn, but the inside shows the parent at the panel's offset
  // of 5, so panel x 2 reads parent x 7.
  image = Render(&panel);
  EXPECT_EQ(At(image, 0, 0), clWhite);  // the frame on top
  EXPECT_EQ(At(image, 2, 15), clRed);   // parent x 7
  EXPECT_EQ(At(image, 6, 15), clBlue);  // parent x 11
}

TEST_F(FlatPanelTest, CaptionAlignmentAndEmbossing) {
  TFlatPanel panel;
  panel.resize(120, 30);
  panel.setFont(Crisp());
  panel.SetColor(clWhite);
  QPalette pal = panel.palette();
  pal.setColor(QPalette::WindowText, Qt::black);
  panel.setPalette(pal);
  panel.SetCaption("III");
  struct Case {
    TAlignment alignment;
    int from, to;  // columns that hold the caption
  };
  for (const Case& c :
       {Case{taLeftJustify, 0, 30}, Case{taCenter, 45, 75}, Case{taRightJustify, 90, 120}}) {
    panel.SetAlignment(c.alignment);
    const QImage image = Render(&panel);
    EXPECT_TRUE(HasColour(image, clBlack, c.from, c.to)) << c.alignment;
    // For left alignment, the caption-free range is columns 40 to 118. Otherwise it is from column
    // 1 to just before the caption, skipping the frame's column 0.
    const int otherFrom = c.alignment == taLeftJustify ? 40 : 1;
    const int otherTo = c.alignment == taLeftJustify ? 119 : c.from - 1;
    // The frame is grey, so black only where the caption is.
    EXPECT_FALSE(HasColour(image, clBlack, otherFrom, otherTo)) << c.alignment;
  }
  panel.setEnabled(false);
  const QImage image = Render(&panel);
  // Disabled, the caption is drawn in button highlight and shadow colours instead of black.
  EXPECT_TRUE(HasColour(image, ColorToRGB(clBtnHighlight), 1, 119));
  EXPECT_TRUE(HasColour(image, ColorToRGB(clBtnShadow), 1, 119));
  EXPECT_FALSE(HasColour(image, clBlack, 1, 119));
}

TEST_F(FlatPanelTest, GroupBoxTopLineLeavesAGapForTheCaption) {
  TFlatGroupBox box;
  box.resize(100, 60);
  box.setFont(Crisp());
  box.SetColor(clWhite);
  box.SetColorBorder(clBlue);
  // M is the row on which the top line runs, half the font height down.
  const int M = QFontMetrics(box.font()).height() / 2;
  struct Case {
    QString caption;
    TGroupBoxBorder border;
  };
  for (const Case& c : {Case{"", brFull}, Case{"", brOnlyTopLine}, Case{"Color ", brFull}}) {
    box.SetCaption(c.caption);
    box.SetBorder(c.border);
    const QImage image = Render(&box);
    const int W = c.caption.isEmpty() ? 0 : QFontMetrics(box.font()).horizontalAdvance(c.caption);
    const bool full = c.border == brFull;
    // The line from x 5 to x 0 leaves out its end point; the full border's left side fills it.
    for (int x = full ? 0 : 1; x <= 5; ++x) EXPECT_EQ(At(image, x, M), clBlue) << x;
    // The gap spans columns 6 to 12 + W, so even an empty caption leaves columns 6 to 12 open.
    for (int x = 6; x <= 12 + W; ++x) EXPECT_NE(At(image, x, M), clBlue) << x;
    for (int x = 13 + W; x < 100; ++x) EXPECT_EQ(At(image, x, M), clBlue) << x;
    // Sides, bottom and corner appear only with brFull; brOnlyTopLine draws the top line alone.
    EXPECT_EQ(At(image, 0, 40) == clBlue, full);   // left side
    EXPECT_EQ(At(image, 99, 40) == clBlue, full);  // right side
    EXPECT_EQ(At(image, 50, 59) == clBlue, full);  // bottom
    EXPECT_EQ(At(image, 0, 59) == clBlue, full);   // corner
    EXPECT_EQ(At(image, 50, 30), clWhite);
  }
}

TEST_F(FlatPanelTest, GroupBoxAdvancedBorder) {
  TFlatGroupBox box;
  box.SetColor(RGB(200, 180, 160));
  box.SetUseAdvColors(true);
  box.SetParentColor(false);
  // The colour is set again after ParentColor is cleared. ColorBorder is therefore derived from
  // the box's own colour.
  box.SetColor(RGB(200, 180, 160));
  EXPECT_EQ(box.ColorBorder(), FlatUtilitys::CalcAdvancedColor(RGB(200, 180, 160), 0, 50, true));
}

TEST_F(FlatPanelTest, AlignDocksChildrenInOrder) {
  QWidget parent;
  parent.resize(200, 100);
  TFlatPanel top(&parent), bottom(&parent), left(&parent), right(&parent), client(&parent),
      top2(&parent), loose(&parent);
  top.resize(10, 20);
  top2.resize(10, 5);
  bottom.resize(10, 10);
  left.resize(30, 10);
  right.resize(25, 10);
  loose.setGeometry(7, 7, 7, 7);
  client.SetAlign(alClient);
  right.SetAlign(alRight);
  left.SetAlign(alLeft);
  bottom.SetAlign(alBottom);
  top.SetAlign(alTop);
  // Alignments are set in a different order from creation, yet docking follows child order.
  top2.SetAlign(alTop);  // below the first top panel: child order
  parent.show();
  EXPECT_EQ(top.geometry(), QRect(0, 0, 200, 20));
  EXPECT_EQ(top2.geometry(), QRect(0, 20, 200, 5));
  EXPECT_EQ(bottom.geometry(), QRect(0, 90, 200, 10));
  // Worked layout at 200x100: the two top panels take 20 + 5 rows and the bottom one rows 90 to
  // 99. Left and right then get the 65 rows between them, which leaves the client 200 - 30 - 25 =
  // 145 columns.
  EXPECT_EQ(left.geometry(), QRect(0, 25, 30, 65));
  EXPECT_EQ(right.geometry(), QRect(175, 25, 25, 65));
  EXPECT_EQ(client.geometry(), QRect(30, 25, 145, 65));
  EXPECT_EQ(loose.geometry(), QRect(7, 7, 7, 7));

  parent.resize(300, 120);
  // Resizing the parent re-docks: height 120 - 25 - 10 = 85, width 300 - 30 - 25 = 245.
  EXPECT_EQ(client.geometry(), QRect(30, 25, 245, 85));
  top2.hide();  // hidden children take no room
  EXPECT_EQ(client.geometry(), QRect(30, 20, 245, 90));
  top.resize(200, 40);  // a docked child that grows takes more room
  // With the top panel grown to 40, the client starts at 40 and is 120 - 40 - 10 = 70 high.
  EXPECT_EQ(client.geometry(), QRect(30, 40, 245, 70));
}
