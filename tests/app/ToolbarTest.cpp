// The main window's toolbar: its buttons in their groups, and the thin etched lines between the
// groups standing in the gaps, drawn where they stand.

#include <QLabel>

#include "tests/app/AppFixture.h"

namespace {

using ToolbarTest = AppFixture;

TEST_F(ToolbarTest, ButtonsStandInTheirGroupsWithASeparatorInEachGap) {
  Start();
  QWidget* bar = form_->FlatPanel1();
  const struct {
    const char* name;
    int left;  // from the first button's left edge
  } buttons[] = {
      {"BtnOpen", 0},
      {"BtnSave", 32},
      {"BtnView", 72},
      {"BtnUndo", 104},
      {"BtnRedo", 136},
      {"BtnRotate", 176},
      {"BtnSize", 208},
      {"BtnCrop", 240},
      {"BtnAutoAdjust", 278},
      {"BtnLight", 310},
      {"BtnDark", 342},
      {"BtnContrastA", 374},
      {"BtnContrastB", 406},
      {"BtnSaturationA", 438},
      {"BtnSaturationB", 470},
      {"BtnColor", 502},
      {"BtnYingLou", 540},
      {"BtnSoftlight", 572},
      {"FlatSpeedButton1", 604},
      {"FlatSpeedButton2", 636},
      {"BtnBang", 668},
      {"BtnFrame", 700},
      {"btnDuibi", 764},
      {"BtnText", 732},
  };
  auto* first = bar->findChild<QToolButton*>("BtnOpen");
  ASSERT_NE(first, nullptr);
  const int origin = first->x();
  std::vector<QRect> placed;
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.name);
    auto* button = bar->findChild<QToolButton*>(b.name);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->geometry(), QRect(origin + b.left, 3, 31, 30));
    placed.push_back(button->geometry());
  }

  const QImage shot = bar->grab().toImage();
  const int separators[] = {65, 169, 272, 534};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(separators[i]);
    auto* line = bar->findChild<QLabel*>(QString("ImgSeparator%1").arg(i + 1));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    const QRect r = line->geometry();
    EXPECT_EQ(r.x() - origin, separators[i]);
    EXPECT_EQ(r.width(), 2);
    // In a gap between two groups, on no button, and within the bar's height.
    int before = 0, after = 0;
    for (const QRect& b : placed) {
      EXPECT_FALSE(b.intersects(r));
      before += b.right() < r.left() && r.left() - b.right() < 10;
      after += b.left() > r.right() && b.left() - r.right() < 10;
    }
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_GE(r.top(), 0);
    EXPECT_LE(r.bottom(), bar->height() - 1);
    // Etched: a dark column and a light one beside it.
    const QPoint mid(r.left(), r.center().y());
    EXPECT_LT(qGray(shot.pixel(mid)), 160);
    EXPECT_GT(qGray(shot.pixel(mid + QPoint(1, 0))), 230);
  }
}

}  // namespace
