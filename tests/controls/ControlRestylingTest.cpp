// The flat look on standard controls: combo boxes, text boxes, group boxes and list frames painted
// over in the look's colours, cold, under the mouse, focused and dropped down; the exemption tag;
// disabled controls; one restyler per control; the standard look back when the look goes off.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStyle>
#include <memory>

#include "controls/TFlatComboBoxUnit.h"
#include "controls/TFlatMemoUnit.h"
#include "controls/TFlatPanelUnit.h"
#include "controls/XPMenu.h"
#include "tests/controls/FlatTestSupport.h"

using namespace flattest;

namespace {

constexpr TColor kParent = 0xE8E0D8;  // red D8, green E0, blue E8

TColor ColorOf(const QColor& c) {
  return RGB(c.red(), c.green(), c.blue());
}

class ControlRestylingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }

  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    window_->resize(360, 260);
    QPalette pal = window_->palette();
    pal.setColor(QPalette::Window,
                 QColor(GetRValue(kParent), GetGValue(kParent), GetBValue(kParent)));
    window_->setPalette(pal);
    // The main window's settings: everything but push buttons and panels.
    xp_ = new TXPMenu(window_.get());
    xp_->SetGradient(true);
    xp_->SetAutoDetect(true);
    xp_->SetXPControls(XPControlsAll & ~XPBit(xcButton) & ~XPBit(xcPanel));
    xp_->SetActive(true);
  }

  void TearDown() override { window_.reset(); }

  // Shows the window active, with the focus in a line edit of its own out of the way.
  void Show() {
    sink_ = new QLineEdit(window_.get());
    sink_->setGeometry(250, 230, 100, 22);
    window_->show();
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == window_.get(); }));
    Focus(sink_);
  }
  void Focus(QWidget* w) {
    w->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(WaitFor([&] { return w->hasFocus(); }));
  }

  TFlatComboBox* FlatCombo() {
    auto* c = new TFlatComboBox(window_.get());
    c->setGeometry(10, 10, 145, 21);
    c->SetStyle(csDropDownList);
    c->addItems({"Arial", "Courier New", "Times New Roman"});
    c->SetItemIndex(0);
    return c;
  }

  static int ScrollExtent(QWidget* w) {
    return w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w);
  }

  std::unique_ptr<QWidget> window_;
  TXPMenu* xp_ = nullptr;
  QLineEdit* sink_ = nullptr;
};

// The frame, button strip and arrow of a 145 x 21 combo box in one state.
struct ComboLook {
  TColor outer;    // outermost ring
  TColor border;   // the frame's ring
  int frameInset;  // 1 cold, 0 lit
  TColor button;
  TColor arrow;
};

void ExpectCombo(const QImage& img, TColor face, int extent, const ComboLook& look,
                 const char* state) {
  SCOPED_TRACE(state);
  const int W = img.width(), H = img.height();
  ASSERT_EQ(W, 145);
  ASSERT_EQ(H, 21);
  const int i = look.frameInset;
  EXPECT_EQ(At(img, 0, 10), look.outer);
  EXPECT_EQ(At(img, W - 1, 10), look.outer);
  EXPECT_EQ(At(img, i, 10), look.border);
  EXPECT_EQ(At(img, 40, i), look.border);
  EXPECT_EQ(At(img, 40, H - 1 - i), look.border);
  // Inside the frame's top the control's colour.
  EXPECT_EQ(At(img, 40, i + 1), face);
  // The button strip: a scroll bar wide and one more, two more when lit, with its separator.
  const int bw = extent + 1 + (1 - i);
  const int sep = W - i - bw;
  EXPECT_EQ(At(img, sep, 10), look.border);
  EXPECT_EQ(At(img, sep + 1, 5), look.button);
  EXPECT_EQ(At(img, W - 3, 5), look.button);
  EXPECT_EQ(At(img, sep - 1, H / 2 - 4), face);
  // The arrow: rows of 5, 3 and 1 pixels, 10 from the right edge and 10 below the top.
  for (int x = W - 10; x < W - 5; ++x) EXPECT_EQ(At(img, x, 10), look.arrow) << x;
  for (int x = W - 9; x < W - 6; ++x) EXPECT_EQ(At(img, x, 11), look.arrow) << x;
  EXPECT_EQ(At(img, W - 8, 12), look.arrow);
  EXPECT_EQ(At(img, W - 11, 10), look.button);
  EXPECT_EQ(At(img, W - 5, 10), look.button);
  EXPECT_EQ(At(img, W - 9, 12), look.button);
  EXPECT_EQ(At(img, W - 8, 13), look.button);
}

TEST_F(ControlRestylingTest, ComboBoxFrameButtonAndArrowFollowMouseFocusAndDropDown) {
  TFlatComboBox* combo = FlatCombo();
  Show();
  const TXPColors c = xp_->Colors();
  const TColor face = combo->Color();
  const int extent = ScrollExtent(combo);

  ExpectCombo(Render(combo), face, extent, {kParent, face, 1, ColorToRGB(clBtnFace), clBlack},
              "cold");

  Enter(combo);
  EXPECT_TRUE(TControlSubClass::Of(combo)->MouseInControl());
  ExpectCombo(Render(combo), face, extent,
              {c.SelectionBorder, c.SelectionBorder, 0, c.Selection, clBlack}, "hot");

  // Taking the focus lights it like the mouse; with the mouse gone it keeps the focused look.
  Focus(combo);
  Leave(combo);
  const TColor focusedBorder = LightenColor(c.SelectionBorder, 60);
  ExpectCombo(Render(combo), face, extent,
              {focusedBorder, focusedBorder, 0, c.CheckedArea, clBlack}, "focused");

  combo->showPopup();
  ASSERT_TRUE(WaitFor([&] { return combo->view()->isVisible(); }));
  ExpectCombo(Render(combo), face, extent,
              {c.SelectionBorder, c.SelectionBorder, 0, c.CheckedAreaSelected, clWhite},
              "dropped down");
  combo->hidePopup();
}

TEST_F(ControlRestylingTest, DisabledOrHiddenComboBoxIsNotHot) {
  TFlatComboBox* combo = FlatCombo();
  combo->setEnabled(false);
  Show();
  Enter(combo);
  EXPECT_FALSE(TControlSubClass::Of(combo)->MouseInControl());
  const TColor face = combo->Color();
  ExpectCombo(Render(combo), face, ScrollExtent(combo),
              {kParent, face, 1, ColorToRGB(clBtnFace), clWhite}, "disabled");

  // Disabling a control under the mouse drops its hot look.
  combo->setEnabled(true);
  Enter(combo);
  combo->setEnabled(false);
  EXPECT_FALSE(TControlSubClass::Of(combo)->MouseInControl());

  // Nor does one hidden under the mouse come back hot.
  combo->setEnabled(true);
  Enter(combo);
  window_->hide();
  EXPECT_FALSE(TControlSubClass::Of(combo)->MouseInControl());
}

TEST_F(ControlRestylingTest, StandardComboBoxGetsTheSameFrameOverItsOwnPainting) {
  auto* combo = new QComboBox(window_.get());
  combo->setGeometry(10, 10, 145, 21);
  combo->addItems({"Pictures (*.bmp *.jpg)", "All files (*)"});
  Show();
  const TColor face = ColorOf(combo->palette().color(QPalette::Button));
  ExpectCombo(Render(combo), face, ScrollExtent(combo),
              {kParent, face, 1, ColorToRGB(clBtnFace), clBlack}, "cold");
}

TEST_F(ControlRestylingTest, EditAndMemoFramesLightUpUnderTheMouseAndWithTheFocus) {
  auto* edit = new QLineEdit(window_.get());
  edit->setGeometry(10, 10, 120, 22);
  auto* memo = new QPlainTextEdit(window_.get());
  memo->setGeometry(10, 40, 185, 60);
  auto* flatMemo = new TFlatMemo(window_.get());
  flatMemo->setGeometry(10, 110, 185, 60);
  flatMemo->SetText("First line");
  Show();
  const TXPColors c = xp_->Colors();
  const TColor cold = DarkenColor(kParent, 60), lit = LightenColor(c.SelectionBorder, 60);

  // An edit with a border: dark from the parent's colour while cold, light from the selection
  // border while hot or focused.
  EXPECT_EQ(At(Render(edit), 0, 11), cold);
  EXPECT_EQ(At(Render(edit), 60, 21), cold);
  Enter(edit);
  EXPECT_EQ(At(Render(edit), 0, 11), lit);
  Leave(edit);
  Focus(edit);
  Leave(edit);
  EXPECT_EQ(At(Render(edit), 119, 11), lit);
  Focus(sink_);
  EXPECT_EQ(At(Render(edit), 0, 11), cold);

  // A memo: the ring round its text area.
  const QRect ring = memo->viewport()->geometry().adjusted(-1, -1, 1, 1);
  EXPECT_EQ(At(Render(memo), ring.left(), ring.center().y()), cold);
  Enter(memo);
  EXPECT_EQ(At(Render(memo), ring.right(), ring.center().y()), lit);
  Leave(memo);

  // The flat memo has no border of its own kind: its ring takes its face colour, and under the
  // mouse (not focused) a light mix of its face and the parent's colour.
  const QRect flatRing = flatMemo->viewport()->geometry().adjusted(-1, -1, 1, 1);
  const auto face = [&] { return ColorOf(flatMemo->palette().color(QPalette::Base)); };
  EXPECT_EQ(At(Render(flatMemo), flatRing.left(), 30), face());
  Enter(flatMemo);
  EXPECT_EQ(At(Render(flatMemo), flatRing.left(), 30),
            LightenColor(MergeColors({face(), kParent}), 40));
  Focus(flatMemo);
  EXPECT_EQ(At(Render(flatMemo), flatRing.left(), 30), face());
}

TEST_F(ControlRestylingTest, GroupBoxFrameStartsAtHalfTheCaptionAndTheCaptionBreaksTheTopLine) {
  auto* box = new QGroupBox("Effects", window_.get());
  box->setGeometry(10, 10, 200, 150);
  Show();
  const QImage img = Render(box);
  const QFontMetrics fm(box->font());
  const int mid = fm.height() / 2;
  const int textW = fm.horizontalAdvance("Effects");
  const TColor light = LightenColor(kParent, 60), dark = DarkenColor(kParent, 60);
  EXPECT_EQ(At(img, 0, mid), light);
  EXPECT_EQ(At(img, 0, 80), light);
  EXPECT_EQ(At(img, 8, mid), light);
  EXPECT_EQ(At(img, 9 + textW, mid), light);
  EXPECT_EQ(At(img, 150, mid), light);
  EXPECT_EQ(At(img, 199, 80), dark);
  EXPECT_EQ(At(img, 100, 149), dark);
  EXPECT_EQ(At(img, 0, 149), dark);  // the bottom-left corner belongs to the dark side
  // The standard frame is gone: above the line and inside it only the box's colour.
  EXPECT_EQ(At(img, 3, mid - 1), kParent);
  EXPECT_EQ(At(img, 100, 80), kParent);
  EXPECT_EQ(At(img, 1, 80), kParent);
  // The caption's gap: no pixel of the top line between 9 and 9 + its width.
  for (int x = 9; x < 9 + textW; ++x) EXPECT_NE(At(img, x, mid), light) << x;

  // A group box with a check box in its caption keeps the standard look that shows the box.
  box->setCheckable(true);
  EXPECT_FALSE(XPRestyles(xp_, box));
  EXPECT_NE(At(Render(box), 0, 80), light);
}

TEST_F(ControlRestylingTest, ListFrameIsDarkWhenColdAndLightUnderTheMouse) {
  auto* list = new QListWidget(window_.get());
  list->setGeometry(10, 10, 150, 100);
  list->addItems({"photo.jpg", "scan.png"});
  Show();
  EXPECT_EQ(At(Render(list), 0, 50), DarkenColor(kParent, 60));
  Enter(list);
  EXPECT_EQ(At(Render(list), 149, 50), LightenColor(xp_->Colors().SelectionBorder, 60));
}

TEST_F(ControlRestylingTest, ExemptControlOrParentAndAnInactiveLookLeaveControlsAsTheyPaint) {
  auto* exempt = FlatCombo();
  exempt->setProperty("Tag", XPExemptTag);
  auto* panel = new TFlatPanel(window_.get());
  panel->setGeometry(10, 60, 200, 60);
  panel->setProperty("Tag", XPExemptTag);
  auto* onPanel = new TFlatComboBox(panel);
  onPanel->setGeometry(5, 5, 145, 21);
  auto* plain = FlatCombo();
  plain->move(10, 150);
  Show();
  // The flat combo box's own frame is its border colour.
  EXPECT_EQ(At(Render(exempt), 0, 10), exempt->ColorBorder());
  EXPECT_EQ(At(Render(onPanel), 0, 10), onPanel->ColorBorder());
  const QImage restyled = Render(plain);
  EXPECT_EQ(At(restyled, 0, 10), kParent);

  xp_->SetActive(false);
  EXPECT_EQ(Render(plain), Render(exempt));
  EXPECT_EQ(At(Render(plain), 0, 10), plain->ColorBorder());
  xp_->SetActive(true);
  EXPECT_EQ(Render(plain), restyled);

  // Leaving combo boxes out of the look has the same effect at once.
  xp_->SetXPControls(xp_->XPControls() & ~XPBit(xcCombo));
  EXPECT_EQ(Render(plain), Render(exempt));
}

TEST_F(ControlRestylingTest, ARestylerIsPutOnEachControlOnceAndTakenOffWithTheLook) {
  auto* combo = FlatCombo();
  auto* flatEdit = new TFlatEdit(window_.get());
  Show();
  QStyle* style = QApplication::style();
  style->polish(combo);
  style->polish(combo);
  EXPECT_EQ(combo->findChildren<TControlSubClass*>(Qt::FindDirectChildrenOnly).size(), 1);
  EXPECT_EQ(TControlSubClass::Of(flatEdit), nullptr);  // flat edits keep their own frame
  // The space bar is down from its press, through the repeats, to its release.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", true);
  QApplication::sendEvent(combo, &press);
  QApplication::sendEvent(combo, &repeat);
  EXPECT_TRUE(TControlSubClass::Of(combo)->SpaceDown());
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
  QApplication::sendEvent(combo, &release);
  EXPECT_FALSE(TControlSubClass::Of(combo)->SpaceDown());

  // The last component going takes the style and with it every restyler.
  delete xp_;
  xp_ = nullptr;
  EXPECT_EQ(TControlSubClass::Of(combo), nullptr);
  EXPECT_EQ(At(Render(combo), 0, 10), combo->ColorBorder());
}

}  // namespace
