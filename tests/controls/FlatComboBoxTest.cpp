#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <deque>
#include <memory>

#include "controls/TFlatColorComboBoxUnit.h"
#include "controls/TFlatComboBoxUnit.h"
#include "tests/FakeServices.h"
#include "tests/controls/FlatTestSupport.h"

using namespace flattest;

namespace {

// The colour dialog answers from a queue; an empty queue cancels.
class TColorAnswers : public TFakeServices {
 public:
  std::deque<TColor> answers;
  int asked = 0;
  bool ChooseColor(TColor& color) override {
    ++asked;
    if (answers.empty()) return false;
    color = answers.front();
    answers.pop_front();
    return true;
  }
};

class FlatComboBoxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }
  void SetUp() override { SetServices(&services); }
  void TearDown() override { SetServices(nullptr); }

  // What a user's choice of an item does.
  static void Choose(TFlatComboBox& combo, int index) {
    combo.setCurrentIndex(index);
    emit combo.activated(index);
  }

  TColorAnswers services;
};

}  // namespace

TEST_F(FlatComboBoxTest, ColourListIsThereRightAfterConstruction) {
  TFlatColorComboBox combo;
  ASSERT_EQ(combo.count(), 17);
  const char* names[] = {"Black", "Maroon",  "Green",  "Olive", "Navy",  "Purple",
                         "Teal",  "Gray",    "Silver", "Red",   "Lime",  "Yellow",
                         "Blue",  "Fuchsia", "Aqua",   "White", "Custom"};
  const TColor colors[] = {clBlack, clMaroon,  clGreen,  clOlive, clNavy, clPurple,
                           clTeal,  clGray,    clSilver, clRed,   clLime, clYellow,
                           clBlue,  clFuchsia, clAqua,   clWhite, 0};
  for (int i = 0; i < 17; ++i) {
    EXPECT_EQ(combo.itemText(i), QString(names[i]));
    EXPECT_EQ(combo.ItemColor(i), colors[i]) << names[i];
  }
  EXPECT_EQ(combo.currentIndex(), 0);
  EXPECT_EQ(combo.Value(), clBlack);

  // A form's initial white is found and selected.
  int changes = 0;
  QObject::connect(&combo, &TFlatComboBox::onChange, [&] { ++changes; });
  combo.SetValue(clWhite);
  EXPECT_EQ(combo.Value(), clWhite);
  EXPECT_EQ(combo.currentText(), "White");
  EXPECT_EQ(changes, 1);
}

TEST_F(FlatComboBoxTest, ValueCases) {
  struct Case {
    TColor set;
    TColor value;
    const char* shown;
    int changes;
  };
  // Each starts from Red selected.
  const Case cases[] = {
      {clRed, clRed, "Red", 0},     // unchanged: nothing happens
      {0x123456, clRed, "Red", 0},  // not in the list: ignored
      {clNavy, clNavy, "Navy", 1},
      {clBlack, clBlack, "Black", 1},  // the first item of that colour, not Custom
      {clBtnFace, clRed, "Red", 0},    // a system colour is no item's colour
  };
  for (const Case& c : cases) {
    TFlatColorComboBox combo;
    combo.SetValue(clRed);
    int changes = 0;
    QObject::connect(&combo, &TFlatComboBox::onChange, [&] { ++changes; });
    combo.SetValue(c.set);
    EXPECT_EQ(combo.Value(), c.value) << std::hex << c.set;
    EXPECT_EQ(combo.currentText(), QString(c.shown)) << std::hex << c.set;
    EXPECT_EQ(changes, c.changes) << std::hex << c.set;
  }
}

TEST_F(FlatComboBoxTest, ChoosingItemsAndCustom) {
  TFlatColorComboBox combo;
  combo.SetValue(clWhite);
  int clicks = 0, changes = 0;
  QObject::connect(&combo, &TFlatComboBox::onClick, [&] { ++clicks; });
  QObject::connect(&combo, &TFlatComboBox::onChange, [&] { ++changes; });

  Choose(combo, 9);  // Red
  EXPECT_EQ(combo.Value(), clRed);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(changes, 1);

  // Custom, cancelled: the previous colour and selection stay in effect, no click.
  Choose(combo, 16);
  EXPECT_EQ(services.asked, 1);
  EXPECT_EQ(combo.Value(), clRed);
  EXPECT_EQ(combo.currentIndex(), 9);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(changes, 1);

  // Custom, accepted: the dialog's colour becomes Custom's and the value.
  services.answers.push_back(0x123456);
  Choose(combo, 16);
  EXPECT_EQ(combo.Value(), 0x123456u);
  EXPECT_EQ(combo.ItemColor(16), 0x123456u);
  EXPECT_EQ(combo.currentIndex(), 16);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(changes, 2);

  // Cancelling later keeps the custom colour chosen before.
  Choose(combo, 3);
  Choose(combo, 16);
  EXPECT_EQ(combo.Value(), clOlive);
  EXPECT_EQ(combo.currentIndex(), 3);
}

TEST_F(FlatComboBoxTest, ItemBoxWithAndWithoutNames) {
  TFlatColorComboBox combo;
  combo.SetColorHighlight(0x00AA00);
  combo.SetColor(0xAAAAAA);
  struct Case {
    bool showNames;
    bool selected;
    int boxRight;  // last column of the black outline
  };
  const Case cases[] = {{true, false, 2 + 12 - 1}, {false, false, 100 - 5 - 1}, {false, true, 94}};
  for (const Case& c : cases) {
    combo.SetShowNames(c.showNames);
    QImage image(100, 16, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    {
      QPainter p(&image);
      combo.DrawItem(p, 9, QRect(0, 0, 100, 16), c.selected);
    }
    const TColor fill = c.selected ? 0x00AA00 : 0xAAAAAA;
    EXPECT_EQ(At(image, 0, 0), fill);
    EXPECT_EQ(At(image, 2, 2), clBlack);           // outline
    EXPECT_EQ(At(image, c.boxRight, 8), clBlack);  // its right edge
    EXPECT_EQ(At(image, c.boxRight - 1, 8), clRed);
    EXPECT_EQ(At(image, 3, 3), clRed);  // the item's colour inside
    if (!c.showNames) {
      for (int x = c.boxRight + 1; x < 100; ++x) EXPECT_EQ(At(image, x, 8), fill) << x;
    }
  }
}

TEST_F(FlatComboBoxTest, ListHeights) {
  TFlatComboBox combo;
  combo.SetStyle(csDropDownList);
  EXPECT_EQ(combo.ListHeight(), 10);  // an empty list still drops down 10 pixels
  combo.addItems({"a", "b", "c"});
  const int row = FlatUtilitys::GetFontHeight(combo.font()) - 2;
  EXPECT_EQ(combo.ListHeight(), 3 * row + 4);
  combo.SetStyle(csOwnerDrawFixed);
  combo.SetItemHeight(14);
  EXPECT_EQ(combo.ListHeight(), 3 * 14 + 4);
  for (int i = 0; i < 10; ++i) combo.addItem("x");
  EXPECT_EQ(combo.ListHeight(), 8 * 14 + 4);  // DropDownCount rows at most
}

TEST_F(FlatComboBoxTest, ArrowIsEmbossedWhenDisabled) {
  TFlatComboBox combo;
  combo.resize(100, 21);
  combo.SetColorArrow(0x0000AA);
  combo.SetColorArrowBackground(0xC5D6D9);
  // Button: the right 12 columns; triangle centre x = 88 + 6, base row 21 / 2 - 1 = 9.
  const int cx = 94, base = 9;
  QImage image = Render(&combo);
  EXPECT_EQ(At(image, cx - 2, base), 0x0000AAu);
  EXPECT_EQ(At(image, cx, base + 2), 0x0000AAu);  // the tip, pointing down
  EXPECT_EQ(At(image, cx, base + 3), 0xC5D6D9u);
  EXPECT_EQ(At(image, 99, 0), 0x8396A0u);  // the button's border
  combo.setEnabled(false);
  image = Render(&combo);
  EXPECT_EQ(At(image, cx, base + 2), 0x808080u);
  EXPECT_EQ(At(image, cx + 1, base + 3), clWhite);  // the white copy one pixel right and down
}

TEST_F(FlatComboBoxTest, EditFieldLeavesRoomForTheFlatButton) {
  TFlatComboBox combo;
  combo.resize(120, 21);
  combo.show();
  ASSERT_NE(combo.lineEdit(), nullptr);
  EXPECT_EQ(combo.lineEdit()->geometry(), QRect(3, 3, 120 - 11 - 8, 21 - 6));
  combo.SetStyle(csDropDownList);
  EXPECT_EQ(combo.lineEdit(), nullptr);
}

TEST_F(FlatComboBoxTest, DroppedListTakesItsHeight) {
  TFlatColorComboBox combo;
  combo.SetItemHeight(14);
  combo.resize(120, 21);
  combo.show();
  int drops = 0;
  QObject::connect(&combo, &TFlatComboBox::onDropDown, [&] { ++drops; });
  combo.showPopup();
  EXPECT_TRUE(combo.DroppedDown());
  EXPECT_EQ(drops, 1);
  ASSERT_NE(combo.view(), nullptr);
  EXPECT_EQ(combo.view()->window()->height(), 8 * 14 + 4);
  combo.hidePopup();
  EXPECT_FALSE(combo.DroppedDown());
}

TEST_F(FlatComboBoxTest, FocusedSelectionAreaStaysInsideTheTextArea) {
  // 145 wide: the text area ends at 145 - 3 - 13 = 129 (its focus frame's last column is 128),
  // and the highlighted strip runs from 145 - 2 - 19 to 145 - 2 - 14, inside it.
  QWidget window;
  window.resize(200, 60);
  TFlatComboBox combo(&window);
  combo.SetStyle(csDropDownList);
  combo.addItems({"One", "Two"});
  combo.setCurrentIndex(0);
  combo.resize(145, 21);
  combo.SetColor(0xAAAAAA);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &window; }));
  combo.setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(WaitFor([&] { return combo.hasFocus(); }));
  const QImage image = Render(&combo);
  const TColor highlight = ColorToRGB(clHighlight);
  for (int y = 4; y < 17; ++y) {
    EXPECT_EQ(At(image, 124, y), highlight) << y;
    EXPECT_EQ(At(image, 128, y), highlight) << y;
    EXPECT_EQ(At(image, 129, y), 0xAAAAAAu) << y;
  }
}

TEST_F(FlatComboBoxTest, AQuickClickOpensTheListAndLeavesItOpen) {
  // The press opens the list; the release that ends the same click must leave it open.
  struct Case {
    TComboBoxStyle style;
    int x;  // where the click lands on the 56-pixel box: the flat button is at the right
  } cases[] = {{csDropDownList, 10}, {csDropDownList, 50}, {csDropDown, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.style)) + " at " + std::to_string(c.x));
    QWidget top;
    top.resize(300, 200);
    auto* combo = new TFlatComboBox(&top);
    combo->SetStyle(c.style);
    combo->addItems({"Pixels", "%"});
    combo->setGeometry(20, 20, 56, 20);
    top.show();
    QApplication::processEvents();
    const QPoint at(c.x, 10);
    QTest::mousePress(combo, Qt::LeftButton, Qt::NoModifier, at);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    QTest::mouseRelease(popup, Qt::LeftButton, Qt::NoModifier,
                        popup->mapFromGlobal(combo->mapToGlobal(at)));
    EXPECT_EQ(QApplication::activePopupWidget(), popup);
    EXPECT_TRUE(combo->DroppedDown());
    EXPECT_EQ(combo->currentIndex(), 0);
    combo->hidePopup();
  }
}

// A dropped list stands under its box (above it only when there is no room below), whole on the
// screen's available area, with the chosen item selected and in view: the colour combos choose
// white, the last named colour, out of the first rows.
TEST_F(FlatComboBoxTest, DroppedListOpensUnderItsBoxWithTheChosenItemInView) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const struct Case {
    const char* name;
    TComboBoxStyle style;  // csOwnerDrawFixed: the colour combo
    int chosen;
    bool nearBottom;
  } cases[] = {
      {"colour, room below", csOwnerDrawFixed, 15, false},
      {"colour, near the screen's bottom", csOwnerDrawFixed, 15, true},
      {"colour, first colour", csOwnerDrawFixed, 0, false},
      {"drop-down list", csDropDownList, 12, false},
      {"drop-down list, near the bottom", csDropDownList, 12, true},
      {"editable", csDropDown, 12, false},
      {"editable, near the bottom", csDropDown, 12, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget top;
    top.resize(300, 120);
    top.move(screen.left() + 100, c.nearBottom ? screen.bottom() - 120 - 40 : screen.top() + 60);
    std::unique_ptr<TFlatComboBox> owned;
    if (c.style == csOwnerDrawFixed) {
      auto* colour = new TFlatColorComboBox(&top);
      colour->SetValue(colour->ItemColor(c.chosen));
      owned.reset(colour);
    } else {
      owned = std::make_unique<TFlatComboBox>(&top);
      owned->SetStyle(c.style);
      for (int i = 0; i < 16; ++i) owned->addItem(QString("Item %1").arg(i));
      owned->setCurrentIndex(c.chosen);
    }
    TFlatComboBox& combo = *owned;
    combo.SetItemHeight(14);
    combo.setGeometry(20, 60, 97, 19);
    top.show();
    ASSERT_TRUE(WaitFor([&] { return top.isVisible(); }));
    combo.showPopup();
    QApplication::processEvents();
    QAbstractItemView* view = combo.view();
    ASSERT_NE(view, nullptr);
    QWidget* list = view->window();
    ASSERT_NE(list, &top);
    ASSERT_TRUE(list->isVisible());
    const QRect box(combo.mapToGlobal(QPoint(0, 0)), combo.size());
    const QRect drop = list->frameGeometry();
    EXPECT_TRUE(screen.contains(drop))
        << drop.x() << "," << drop.y() << " " << drop.width() << "x" << drop.height();
    EXPECT_EQ(drop.left(), box.left());
    EXPECT_GE(drop.width(), box.width());
    if (c.nearBottom)
      EXPECT_EQ(drop.bottom() + 1, box.top());
    else
      EXPECT_EQ(drop.top(), box.bottom() + 1);
    EXPECT_EQ(drop.height(), combo.ListHeight());
    EXPECT_EQ(view->currentIndex().row(), c.chosen);
    EXPECT_TRUE(view->selectionModel()->isRowSelected(c.chosen, QModelIndex()));
    const QRect item = view->visualRect(view->model()->index(c.chosen, 0));
    EXPECT_TRUE(view->viewport()->rect().contains(item))
        << item.y() << " in " << view->viewport()->height();
    combo.hidePopup();
    owned.reset();
  }
}
