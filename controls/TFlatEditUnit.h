// The flat single-line edit: a 3-pixel flat frame instead of the system's 3-D border, lit while it
// has the focus or the mouse is over it.
#pragma once

#include <QLineEdit>

#include "controls/FlatUtilitys.h"

// The colours the flat edit and the flat memo share: the frame's border, the face while idle
// (ColorFlat) and while highlighted (ColorFocused), optionally derived from ColorFlat.
class TFlatEditColors {
 public:
  TColor ColorFocused = clWhite;
  TColor ColorBorder = 0x8396A0;
  TColor ColorFlat = 0xE1EAEB;
  bool ParentColor = true;
  int AdvColorFocused = 10;
  int AdvColorBorder = 50;
  bool UseAdvColors = false;

  // With UseAdvColors: ColorFocused lighter and ColorBorder darker than ColorFlat.
  void CalcAdvancedColors();
  // A change of the parent's colour: ColorFlat follows it with ParentColor (always with
  // UseAdvColors), and the advanced colours are derived again.
  void ParentColorChanged(TColor parentColor);
  // Paints the border ring and two inner rings of the face colour on the widget's outer 3
  // pixels.
  void PaintFrame(QPainter& canvas, int width, int height, bool highlighted) const;
};

// What the flat edit and the flat memo add alike to their Qt text control: the colour properties
// (each repaints), the highlight while focused or hovered, and the hover and focus handling that
// switches it. Instantiated for QLineEdit and QPlainTextEdit.
template <class Base>
class TFlatEditFrame : public Base {
 public:
  using Base::Base;

  TColor ColorFocused() const { return colors_.ColorFocused; }
  void SetColorFocused(TColor Value);
  TColor ColorBorder() const { return colors_.ColorBorder; }
  void SetColorBorder(TColor Value);
  // Setting it clears ParentColor.
  TColor ColorFlat() const { return colors_.ColorFlat; }
  void SetColorFlat(TColor Value);
  // When it becomes true, ColorFlat takes the parent's colour.
  bool ParentColor() const { return colors_.ParentColor; }
  void SetParentColor(bool Value);
  int AdvColorFocused() const { return colors_.AdvColorFocused; }
  void SetAdvColorFocused(int Value);
  int AdvColorBorder() const { return colors_.AdvColorBorder; }
  void SetAdvColorBorder(int Value);
  // Also sets ParentColor alike.
  bool UseAdvColors() const { return colors_.UseAdvColors; }
  void SetUseAdvColors(bool Value);

  bool MouseInControl() const { return mouseInControl_; }
  // Focused, or under the mouse while the focus is not in another control of the same kind.
  bool Highlighted() const;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

  // Applies the face colour (ColorFocused while highlighted, else ColorFlat) to the text area and
  // repaints the frame.
  void RedrawBorder();
  // ColorFlat follows a parent's colour that differs from it, while ParentColor or UseAdvColors.
  void FollowParentColor();

  TFlatEditColors colors_;
  bool mouseInControl_ = false;
};

class TCustomFlatEdit : public TFlatEditFrame<QLineEdit> {
  Q_OBJECT

 public:
  explicit TCustomFlatEdit(QWidget* parent = nullptr);

  // The face colour now in use: ColorFocused while highlighted, else ColorFlat.
  TColor Color() const { return Highlighted() ? colors_.ColorFocused : colors_.ColorFlat; }

 signals:
  void onChange();
  // Every typed character passes here before it reaches the text; a handler that sets Key to
  // a null QChar drops it.
  void onKeyPress(QChar& Key);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

  // Height = the font's cell height + 6.
  virtual void AdjustHeight();
  // Whether a typed character may reach onKeyPress and the text (true here).
  virtual bool AcceptTypedChar(QChar key);
};

class TFlatEdit : public TCustomFlatEdit {
  Q_OBJECT

 public:
  using TCustomFlatEdit::TCustomFlatEdit;
};
