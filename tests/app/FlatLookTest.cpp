// The application-wide flat look on the program's windows: it reaches tool windows made after
// start-up without any hook, leaves a control carrying the exemption tag alone, and survives
// opening and closing tool windows and the main window going. Leaves restyled-controls.png (the
// restyled controls in their states beside a real tool window) beside the test program.
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QToolButton>

#include "app/tools/UnitRecoveryWand.h"
#include "app/tools/UnitRotateFree.h"
#include "app/tools/UnitSize.h"
#include "app/tools/UnitText.h"
#include "controls/ShadowBtn2.h"
#include "controls/TFlatColorComboBoxUnit.h"
#include "controls/TFlatComboBoxUnit.h"
#include "controls/TFlatMemoUnit.h"
#include "controls/TFlatPanelUnit.h"
#include "controls/XPMenu.h"
#include "tests/app/AppFixture.h"
#include "tests/controls/FlatTestSupport.h"

namespace {

using flattest::At;
using flattest::Render;

TColor BackgroundOf(const QWidget* w) {
  const QColor c = w->palette().color(w->backgroundRole());
  return RGB(c.red(), c.green(), c.blue());
}

class FlatLookTest : public AppFixture {
 protected:
  // The main window's look, with the main window's settings.
  TXPMenu* Look() {
    if (auto* x = form_->findChild<TXPMenu*>()) return x;
    auto* x = new TXPMenu(form_.get());
    x->SetGradient(true);
    x->SetAutoDetect(true);
    x->SetXPControls(XPControlsAll & ~XPBit(xcButton) & ~XPBit(xcPanel));
    x->SetActive(true);
    return x;
  }

  void StartWithPicture() {
    Start();
    ASSERT_NE(Look(), nullptr);
    ASSERT_TRUE(Look()->Active());
    Open(WritePicture("photo.bmp", Landscape(640, 480)));
    ASSERT_TRUE(ImageLoaded);
  }

  void OpenText() {
    auto* b = form_->FlatPanel1()->findChild<QToolButton*>("BtnText");
    ASSERT_NE(b, nullptr);
    b->click();
    QApplication::processEvents();
    ASSERT_NE(FormText, nullptr);
    ASSERT_TRUE(FormText->isVisible());
  }

  static void Cancel(TQorvShadowButton* b) {
    b->Click();
    QApplication::processEvents();
  }
};

TEST_F(FlatLookTest, ReachesToolWindowsMadeAfterStartUpButNotAnExemptControl) {
  StartWithPicture();
  OpenText();
  TFlatComboBox* combo = FormText->ComboBoxFont;
  // The restyled frame: the parent's colour round the control, where the flat combo box alone
  // shows its border colour.
  EXPECT_EQ(At(Render(combo), 0, 10), BackgroundOf(FormText->Panel2));
  EXPECT_NE(At(Render(combo), 0, 10), combo->ColorBorder());
  flattest::Enter(combo);
  EXPECT_EQ(At(Render(combo), 0, 10), Look()->Colors().SelectionBorder);
  flattest::Leave(combo);

  combo->setProperty(XPTagProperty, XPExemptTag);
  EXPECT_EQ(At(Render(combo), 0, 10), combo->ColorBorder());
  combo->setProperty(XPTagProperty, QVariant());
  Cancel(FormText->QorvShadowButton3);

  Trigger("RecoveryWand");
  ASSERT_TRUE(FormRecoverywand->isVisible());
  QGroupBox* group = FormRecoverywand->RadioGroup1;
  const TColor color = BackgroundOf(group);
  const int mid = QFontMetrics(group->font()).height() / 2;
  EXPECT_EQ(At(Render(group), 0, mid + 20), LightenColor(color, 60));
  EXPECT_EQ(At(Render(group), group->width() - 1, mid + 20), DarkenColor(color, 60));
  Cancel(FormRecoverywand->QorvShadowButton3);
}

TEST_F(FlatLookTest, OpeningAndClosingToolWindowsAndTheMainWindowQuitsCleanly) {
  StartWithPicture();
  for (int round = 0; round < 2; ++round) {
    OpenText();
    flattest::Enter(FormText->ComboBoxFont);
    FormText->Memo1->setFocus();
    QApplication::processEvents();
    Cancel(FormText->QorvShadowButton3);
    Trigger("RecoveryWand");
    ASSERT_TRUE(FormRecoverywand->isVisible());
    Cancel(FormRecoverywand->QorvShadowButton3);
    Trigger("Rotatefree1");
    ASSERT_TRUE(FormRotatefree->isVisible());
    FormRotatefree->ColorComboBox1->showPopup();
    QApplication::processEvents();
    FormRotatefree->ColorComboBox1->hidePopup();
    Cancel(FormRotatefree->QorvShadowButton3);
    Trigger("Resize1");
    ASSERT_TRUE(FormSize->isVisible());
    Cancel(FormSize->QorvShadowButton3);
  }
  // The main window goes with its look; the tool windows it made stay, with their restylers,
  // and still paint.
  form_.reset();
  QApplication::processEvents();
  EXPECT_EQ(XPMenuManager, nullptr);
  EXPECT_EQ(TControlSubClass::Of(FormText->ComboBoxFont), nullptr);
  EXPECT_EQ(At(Render(FormText->ComboBoxFont), 0, 10), FormText->ComboBoxFont->ColorBorder());
  // A new main window brings the look back to them.
  Start();
  Look();
  QApplication::processEvents();
  EXPECT_NE(TControlSubClass::Of(FormText->ComboBoxFont), nullptr);
  form_.reset();
  QApplication::processEvents();
}

TEST_F(FlatLookTest, ReachesTheControlsOfTheOpenDialogButNotItsPopUps) {
  Start();
  TXPMenu* look = Look();
  QFileDialog dialog(form_.get(), "Open", QString::fromStdString(dir_));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.show();
  QApplication::processEvents();
  for (const char* name :
       {"lookInCombo", "fileTypeCombo", "fileNameEdit", "sidebar", "listView", "treeView"}) {
    auto* w = dialog.findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_TRUE(XPRestyles(look, w)) << name;
    EXPECT_NE(TControlSubClass::Of(w), nullptr) << name;
  }
  auto* combo = dialog.findChild<QComboBox*>("fileTypeCombo");
  EXPECT_EQ(At(Render(combo), 0, combo->height() / 2), BackgroundOf(&dialog));
  // The combo box's list is part of the pop-up, not a control of the window.
  EXPECT_FALSE(XPRestyles(look, combo->view()));
  dialog.hide();
}

// One cell of the picture: a caption over a control as it paints, twice its size so that single
// pixels show.
void DrawCell(QPainter& p, int x, int y, const char* caption, QWidget* w) {
  p.setPen(Qt::black);
  p.drawText(x, y + 12, QString::fromUtf8(caption));
  const QImage img = Render(w);
  p.drawImage(QRect(x, y + 18, img.width() * 2, img.height() * 2), img);
}

TEST_F(FlatLookTest, RestyledControlsPicture) {
  StartWithPicture();
  // The controls in their states, on a window of the tool windows' colour.
  QWidget host;
  host.resize(560, 300);
  auto* sink = new QLineEdit(&host);
  sink->setGeometry(420, 270, 120, 22);
  TFlatComboBox* combos[4];
  for (int i = 0; i < 4; ++i) {
    combos[i] = new TFlatComboBox(&host);
    combos[i]->setGeometry(10 + 135 * i, 30, 125, 21);
    combos[i]->SetStyle(csDropDownList);
    combos[i]->addItems({"Pixels", "%"});
    combos[i]->SetItemIndex(0);
  }
  auto* plain = new QComboBox(&host);
  plain->setGeometry(10, 90, 160, 24);
  plain->addItems({"Pictures (*.bmp *.jpg *.png *.gif)"});
  auto* memo = new TFlatMemo(&host);
  memo->setGeometry(190, 90, 160, 60);
  memo->SetText("Summer evening\nby the lake");
  auto* edit = new QLineEdit(&host);
  edit->setGeometry(370, 90, 170, 22);
  edit->setText("photo.jpg");
  auto* box = new QGroupBox("Effects", &host);
  box->setGeometry(10, 170, 160, 110);
  auto* list = new QListWidget(&host);
  list->setGeometry(190, 170, 160, 110);
  list->addItems({"landscape.jpg", "portrait.png", "scan.bmp"});
  host.show();
  QApplication::setActiveWindow(&host);
  ASSERT_TRUE(flattest::WaitFor([&] { return QApplication::activeWindow() == &host; }));
  sink->setFocus();
  ASSERT_TRUE(flattest::WaitFor([&] { return sink->hasFocus(); }));

  QImage picture(1100, 530, QImage::Format_RGB32);
  picture.fill(QColor(0xF4, 0xF4, 0xF4));
  QPainter p(&picture);
  DrawCell(p, 10, 0, "Combo box cold", combos[0]);
  flattest::Enter(combos[1]);
  DrawCell(p, 280, 0, "hot", combos[1]);
  combos[2]->setFocus();
  ASSERT_TRUE(flattest::WaitFor([&] { return combos[2]->hasFocus(); }));
  flattest::Leave(combos[2]);
  DrawCell(p, 550, 0, "focused", combos[2]);
  combos[3]->showPopup();
  ASSERT_TRUE(flattest::WaitFor([&] { return combos[3]->view()->isVisible(); }));
  DrawCell(p, 820, 0, "dropped down", combos[3]);
  combos[3]->hidePopup();
  sink->setFocus();
  QApplication::processEvents();
  DrawCell(p, 10, 70, "Standard combo box", plain);
  DrawCell(p, 350, 70, "Memo", memo);
  flattest::Enter(memo);
  DrawCell(p, 700, 70, "Memo under the mouse", memo);
  DrawCell(p, 10, 210, "Edit", edit);
  flattest::Enter(edit);
  DrawCell(p, 370, 210, "Edit under the mouse", edit);
  DrawCell(p, 10, 280, "Group box", box);
  DrawCell(p, 350, 280, "List", list);

  // A real tool window, the text window, as it opens over the main window.
  OpenText();
  p.setPen(Qt::black);
  p.end();
  const QImage tool = FormText->grab().toImage();
  QImage whole(std::max(picture.width(), tool.width() + 20), picture.height() + 18 + tool.height(),
               QImage::Format_RGB32);
  whole.fill(QColor(0xF4, 0xF4, 0xF4));
  QPainter w(&whole);
  w.drawImage(0, 0, picture);
  w.setPen(Qt::black);
  w.drawText(10, picture.height() + 12, "Text window");
  w.drawImage(10, picture.height() + 18, tool);
  w.end();
  EXPECT_TRUE(whole.save(QString::fromStdString(BuildFolder() + "restyled-controls.png")));
  Cancel(FormText->QorvShadowButton3);
}

}  // namespace
