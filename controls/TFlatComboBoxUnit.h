// The flat combo box: a 3-pixel flat frame and a narrow flat drop-down button with a small
// triangle, in place of the system's 3-D box and button.
#pragma once

#include <QComboBox>
#include <QStyledItemDelegate>

#include "controls/FlatUtilitys.h"

// csDropDown and csSimple have an edit field; the others show the chosen item only, and the
// owner-draw styles let the control paint its items.
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TFlatComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit TFlatComboBox(QWidget* parent = nullptr);

  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle Value);
  // The face colour.
  TColor Color() const { return color_; }
  void SetColor(TColor Value);
  TColor ColorArrow() const { return colorArrow_; }
  void SetColorArrow(TColor Value);
  TColor ColorArrowBackground() const { return colorArrowBackground_; }
  void SetColorArrowBackground(TColor Value);
  TColor ColorBorder() const { return colorBorder_; }
  void SetColorBorder(TColor Value);
  // Derives the border and arrow-background colours from the parent's colour.
  bool UseAdvColors() const { return useAdvColors_; }
  void SetUseAdvColors(bool Value);
  int AdvColorArrowBackground() const { return advColorArrowBackground_; }
  void SetAdvColorArrowBackground(int Value);
  int AdvColorBorder() const { return advColorBorder_; }
  void SetAdvColorBorder(int Value);
  // Height of one list item in pixels.
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int Value);
  int DropDownCount() const { return maxVisibleItems(); }
  void SetDropDownCount(int Value) { setMaxVisibleItems(Value); }
  int ItemIndex() const { return currentIndex(); }
  void SetItemIndex(int Value) { setCurrentIndex(Value); }
  // Width of the flat drop-down button.
  int ButtonWidth() const { return buttonWidth_; }
  bool DroppedDown() const { return droppedDown_; }
  // The height the drop-down list gets for the style and the number of items.
  int ListHeight() const;

  void showPopup() override;
  void hidePopup() override;

 signals:
  void onChange();
  // The user chose an item.
  void onClick();
  void onDropDown();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

  // The user chose the item at index (the list's selection was confirmed).
  virtual void Click();
  virtual void CalcAdvancedColors();
  // Paints the chosen item in the text area of the non-edit styles.
  virtual void DrawSelectedItem(QPainter& canvas, const QRect& area);
  // The frame around the box (the button's columns left out) and the button.
  void PaintFrame(QPainter& canvas);
  void PaintButton(QPainter& canvas);
  TRect ButtonRect() const;
  void PlaceEditor();
  // The dropped list at its height under the box (above it without room below), on the screen,
  // its chosen item in view.
  void PlacePopup();
  bool Active() const;

  TComboBoxStyle style_ = csDropDown;
  TColor color_ = 0xE1EAEB;
  TColor colorArrow_ = clBlack;
  TColor colorArrowBackground_ = 0xC5D6D9;
  TColor colorBorder_ = 0x8396A0;
  bool useAdvColors_ = false;
  int advColorArrowBackground_ = 10;
  int advColorBorder_ = 50;
  int buttonWidth_ = 11;
  int itemHeight_ = 13;
  bool droppedDown_ = false;
};

// List items of the combo's ItemHeight.
class TItemHeightDelegate : public QStyledItemDelegate {
 public:
  explicit TItemHeightDelegate(TFlatComboBox* combo);
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  TFlatComboBox* combo_;
};
